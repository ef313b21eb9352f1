// The handle table of apertures, their release, and the time-line insertion rule.
#include "aperture/aperture_table.h"

#include <iterator>
#include <utility>

#include "aperture/aperture_commands.h"
#include "base/args.h"
#include "base/convert.h"
#include "base/messages.h"
#include "base/print.h"

namespace ekvara {
namespace {

// The table slot of a host handle value. A value that is NaN, infinite or beyond 32 bits can
// name no slot, so it is "not defined" like any other handle outside the table.
int32_t occupied_slot(const simulator& st, double handle_value) {
    const int32_t handle = rounded_int32(handle_value, msg::aperture_not_defined);
    if (handle < 0 || handle >= st.n_apertures()) throw host_error(msg::aperture_not_defined);
    if (!st.apertures[static_cast<std::size_t>(handle)]) throw host_error(msg::aperture_freed);
    return handle;
}

// Position after which a new entry of time t goes: walk on from the first entry while the
// next one is earlier than t. The first entry is never passed over backwards, so it stays
// first whatever its time; equal times keep the newcomer in front of the older entry.
template <typename entry_list>
std::size_t insertion_point(const entry_list& line, double t) {
    std::size_t at = 0;
    while (at + 1 < line.size() && line[at + 1].time < t) ++at;
    return at + 1;
}

}  // namespace

int32_t register_aperture(simulator& st, std::unique_ptr<aperture> ap) {
    for (std::size_t slot = 0; slot < st.apertures.size(); ++slot) {
        if (!st.apertures[slot]) {
            st.apertures[slot] = std::move(ap);
            return static_cast<int32_t>(slot);
        }
    }
    st.apertures.push_back(std::move(ap));
    return st.n_apertures() - 1;
}

aperture& lookup_aperture(simulator& st, double handle_value) {
    return *st.apertures[static_cast<std::size_t>(occupied_slot(st, handle_value))];
}

void free_aperture(std::unique_ptr<aperture>& ap) {
    if (!ap) return;
    // Explicit order, so that the signal release lines read: element waveforms first, then
    // the impulse response, then the excitation.
    for (physical_element& e : ap->physical) e.excitation.reset();
    ap->physical.clear();
    ap->impulse.reset();
    ap->excitation.reset();
    ap->focus_line.clear();
    ap->apodization_line.clear();
    ap.reset();
}

void insert_focus_entry(aperture& ap, focus_entry entry) {
    if (ap.focus_line.empty()) {
        ap.focus_fixed = entry.dynamic ? 0 : 1;
        ap.focus_line.push_back(std::move(entry));
        return;
    }
    ap.focus_fixed = 0;
    const std::size_t at = insertion_point(ap.focus_line, entry.time);
    ap.focus_line.insert(std::next(ap.focus_line.begin(), static_cast<std::ptrdiff_t>(at)), std::move(entry));
}

void insert_apodization_entry(aperture& ap, apodization_entry entry) {
    if (ap.apodization_line.empty()) {
        ap.apodization_fixed = 1;
        ap.apodization_line.push_back(std::move(entry));
        return;
    }
    ap.apodization_fixed = 0;
    const std::size_t at = insertion_point(ap.apodization_line, entry.time);
    ap.apodization_line.insert(std::next(ap.apodization_line.begin(), static_cast<std::ptrdiff_t>(at)),
                               std::move(entry));
}

// 1040: xdc_free(handle). The slot stays in the table, empty, until a new aperture takes it.
void cmd_xdc_free(simulator& st, const command_args& a) {
    debug_message(st, "Freeing aperture. Calling xdc_free");
    require_args(a, 2, "free aperture");
    const int32_t slot = occupied_slot(st, scalar_arg(a, 1));
    free_aperture(st.apertures[static_cast<std::size_t>(slot)]);
}

}  // namespace ekvara
