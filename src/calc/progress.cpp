// Estimates and progress lines of long calculations. Progress lines end in a carriage return
// so that each overwrites the last; their trailing blanks erase what a longer one left.
#include "calc/progress.h"

#include <cmath>
#include <string>

#include "base/host.h"
#include "base/print.h"

namespace ekvara {
namespace {

// Without a host the clock reads 0 at every call, so elapsed times stay 0 and the estimate and the
// time-used line are not printed.
long long clock_now(const sim_state& st) { return st.io ? st.io->clock_seconds() : 0; }

struct hms {
    double hours;
    double minutes;
    double seconds;
};

// The hours form: whole hours, whole minutes of the rest, and the seconds within the minute.
hms split_hours(double T) {
    const double hours = std::floor(T / 3600);
    const double minutes = std::floor((T - 3600 * hours) / 60);
    // The seconds are taken from T itself, not from the rest after the hours: 3725 gives 1 hour,
    // floor(125 / 60) = 2 minutes and 3725 - 60 * 62 = 5 seconds.
    const double seconds = T - 60 * std::floor(T / 60);
    return {hours, minutes, seconds};
}

// T is in seconds. The limits are strict, so exactly 3600 still prints as 60 minutes 0 seconds and
// exactly 60 as 60 seconds.
void print_estimate(const sim_state& st, double T) {
    if (T > 3600) {
        const hms h = split_hours(T);
        host_printf(st,
                    "Calculation will take roughly %3.0f hours, %3.0f minutes %4.0f seconds to complete"
                    "                          \n",
                    h.hours, h.minutes, h.seconds);
    } else if (T > 60) {
        const double minutes = std::floor(T / 60);
        host_printf(st,
                    "Calculation will take roughly %3.0f minutes %4.0f seconds to complete"
                    "                                       \n",
                    minutes, T - 60 * minutes);
    } else {
        host_printf(st,
                    "Calculation will take roughly %4.0f seconds to complete"
                    "                                                        \n",
                    T);
    }
}

void print_progress(const sim_state& st, double p, double R) {
    if (R > 3600) {
        const hms h = split_hours(R);
        host_printf(st,
                    "%6.1f %% of the calculation performed (roughly %3.0f hours, %3.0f minutes %4.0f "
                    "seconds remaining)\r",
                    p, h.hours, h.minutes, h.seconds);
    } else if (R > 60) {
        const double minutes = std::floor(R / 60);
        host_printf(st,
                    "%6.1f %% of the calculation performed (roughly %3.0f minutes %4.0f seconds "
                    "remaining)               \r",
                    p, minutes, R - 60 * minutes);
    } else {
        host_printf(st,
                    "%6.1f %% of the calculation performed (roughly %4.0f seconds remaining)"
                    "                             \r",
                    p, R);
    }
}

}  // namespace

// With t_last equal to t_start, the first progress line waits for a full interval from the start.
progress_clock start_progress(const sim_state& st) {
    progress_clock c;
    c.t_start = clock_now(st);
    c.t_now = c.t_start;
    c.t_last = c.t_start;
    return c;
}

void progress_report(const sim_state& st, progress_clock& clock, int64_t i, int64_t total) {
    if (!st.show_times) return;
    clock.t_now = clock_now(st);
    const long long elapsed = clock.t_now - clock.t_start;
    const double per_item = static_cast<double>(elapsed) / static_cast<double>(i + 1);
    const double remaining = static_cast<double>(total - i - 1) * per_item;

    // The estimate waits for half a minute of experience and is only worth it for long runs.
    if (elapsed > 30 && !clock.estimated && remaining > 30.0) {
        // The estimate is for the whole run, including the time already spent, while the progress
        // line gives only what remains.
        print_estimate(st, per_item * static_cast<double>(total));
        clock.estimated = 1;
    }
    // t_last moves only when a line is printed, so calls in between do not postpone the next one.
    if (clock.t_now - clock.t_last > st.show_times_interval) {
        const double p = 100.0 * static_cast<double>(i + 1) / static_cast<double>(total);
        print_progress(st, p, remaining);
        // The progress line has no newline, so buffered output could hold it back.
        if (st.io) st.io->flush();
        clock.t_last = clock.t_now;
    }
}

void time_used_report(const sim_state& st, const progress_clock& clock, int blanks) {
    if (!st.show_times) return;
    const long long used = clock_now(st) - clock.t_start;
    if (used <= 1) return;
    // The leading newline leaves the last progress line standing, as that ended in a carriage
    // return. A negative blanks counts as 0, since cast to size_t it would ask for a huge string.
    host_printf(st, "\n %d seconds used for the calculation%s\n", static_cast<int>(used),
                std::string(static_cast<std::size_t>(blanks > 0 ? blanks : 0), ' ').c_str());
}

}  // namespace ekvara
