// The start-up banner that initialisation prints unless the simulator runs quietly.
#pragma once

#include <string>
#include <vector>

#include "base/sim_state.h"

namespace ekvara {

// One framed banner line: six blanks, "*", `text` centred in 60 blanks (the odd blank goes to
// the right; text beyond 60 characters is cut), "*" and a line feed.
std::string framed_line(const std::string& text);

// The eleven lines of the banner, each ending in a line feed.
std::vector<std::string> banner_lines();

// Prints the banner through the call's print channel, one print per line.
void print_banner(const sim_state& st);

}  // namespace ekvara
