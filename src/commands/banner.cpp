/*
 * Builds a framed text block as strings and prints it line by line; both kinds of line take their
 * width from one constant, so the borders align.
 */
#include "commands/banner.h"

#include "base/print.h"
#include "base/version.h"

namespace ekvara {
namespace {

constexpr std::size_t frame_width = 60;

// The two extra stars stand above the side borders.
std::string star_line() { return "      " + std::string(frame_width + 2, '*') + "\n"; }

}  // namespace

std::string framed_line(const std::string& text) {
    const std::string shown = text.substr(0, frame_width);
    // Cutting the text first keeps this unsigned subtraction from wrapping. Eleven characters
    // leave 49 blanks: 24 left, 25 right.
    const std::size_t left = (frame_width - shown.size()) / 2;
    const std::size_t right = frame_width - shown.size() - left;
    return "      *" + std::string(left, ' ') + shown + std::string(right, ' ') + "*\n";
}

std::vector<std::string> banner_lines() {
    return {
        star_line(),
        framed_line(""),
        framed_line("E K V A R A"),
        framed_line(""),
        framed_line("Simulator for ultrasound systems"),
        framed_line(""),
        framed_line("Ekvara developers"),
        framed_line(std::string("Version ") + EKVARA_VERSION),
        framed_line("Documentation: README.md of the Ekvara sources"),
        framed_line(""),
        star_line(),
    };
}

void print_banner(const sim_state& st) {
    // Passed as an argument, a line containing a percent sign is not read as a format.
    for (const std::string& line : banner_lines()) host_printf(st, "%s", line.c_str());
}

}  // namespace ekvara
