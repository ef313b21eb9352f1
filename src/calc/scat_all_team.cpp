// calc_scat_all on a team: the scatterers in chunks, each chunk's element responses and
// transmit sides in parallel, then the pair sums in parallel, each in scatterer order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/host.h"
#include "base/messages.h"
#include "calc/add_scaled.h"
#include "calc/attenuation.h"
#include "calc/element_response.h"
#include "calc/scat_all_columns.h"
#include "calc/scat_all_pairs.h"

namespace ekvara {
namespace {

// The signals of one chunk's scatterers, slot by slot, and the member that made each. Freeing
// a signal on the thread that allocated it is cheap; freeing thousands made on other threads
// contends for the allocator's locks. So each member releases what it made in one chunk while
// the next runs, and the chunks take two of these in turn.
struct chunk_signals {
    std::vector<scatterer_work> work;
    std::vector<int> response_maker;  // of work[i]'s element response e at i * per + e
    std::vector<int> conv_maker;      // of work[i].tx_conv[j] at i * n_tx + j

    chunk_signals(const pair_job& job, std::size_t slots, std::size_t per)
        : work(slots), response_maker(slots * per, -1), conv_maker(slots * job.n_tx, -1) {
        for (scatterer_work& w : work) {
            w.tx_resp.resize(job.n_tx);
            w.tx_conv.resize(job.n_tx);
            if (!job.one_aperture) w.rx_resp.resize(job.n_rx);
        }
    }
    signal_ptr& response(std::size_t i, std::size_t e) {
        const std::size_t n_tx = work[i].tx_resp.size();
        return e < n_tx ? work[i].tx_resp[e] : work[i].rx_resp[e - n_tx];
    }
    // Releases the signals member w made.
    void release_made_by(int w) {
        const std::size_t per = response_maker.size() / work.size();
        const std::size_t n_tx = work[0].tx_resp.size();
        for (std::size_t s = 0; s < response_maker.size(); ++s)
            if (response_maker[s] == w) response(s / per, s % per).reset();
        for (std::size_t s = 0; s < conv_maker.size(); ++s)
            if (conv_maker[s] == w) work[s / n_tx].tx_conv[s % n_tx].reset();
    }
};

// The pair sums in tiles of side x side neighbouring pairs (groups[g] is (j, k), for one
// aperture with k >= j), each tile in the order of its pairs: a member working through a
// tile scatterer by scatterer reads each element signal of the chunk for `side` pairs at
// once. Those signals were made on other members' cores, and reading them anew for every
// pair is much of what the team spends beyond one thread. The side is the largest up to four
// whose tile holds at most half a member's share of the pairs. The tiles are handed out
// largest first, and the last pairs, four a member, one at a time, so that the members' work
// evens out at the end of every run.
std::vector<std::vector<std::size_t>> pair_tiles(const pair_job& job,
                                                 const std::vector<std::pair<std::size_t, std::size_t>>& groups,
                                                 std::size_t members) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> group_of(job.n_tx * job.n_rx, none);
    for (std::size_t g = 0; g < groups.size(); ++g) group_of[groups[g].first * job.n_rx + groups[g].second] = g;
    const std::size_t share = groups.size() / members;
    std::size_t side = 4;
    while (side > 1 && 2 * side * side > share) --side;
    std::vector<std::vector<std::size_t>> tiles;
    for (std::size_t j0 = 0; j0 < job.n_tx; j0 += side) {
        for (std::size_t k0 = job.one_aperture ? j0 : 0; k0 < job.n_rx; k0 += side) {
            std::vector<std::size_t> tile;
            for (std::size_t j = j0; j < std::min(j0 + side, job.n_tx); ++j)
                for (std::size_t k = k0; k < std::min(k0 + side, job.n_rx); ++k)
                    if (group_of[j * job.n_rx + k] != none) tile.push_back(group_of[j * job.n_rx + k]);
            if (!tile.empty()) tiles.push_back(std::move(tile));
        }
    }
    std::stable_sort(tiles.begin(), tiles.end(),
                     [](const std::vector<std::size_t>& x, const std::vector<std::size_t>& y) { return x.size() > y.size(); });
    std::size_t split = tiles.size();  // the tiles from here on go out as single pairs
    for (std::size_t singles = 0; split > 0 && singles < 4 * members; singles += tiles[split].size()) --split;
    std::vector<std::vector<std::size_t>> out(tiles.begin(), tiles.begin() + static_cast<std::ptrdiff_t>(split));
    for (std::size_t t = split; t < tiles.size(); ++t)
        for (const std::size_t g : tiles[t]) out.push_back({g});
    return out;
}

}  // namespace

// The pair sums of calc_scat_all on the team, scatterers in chunks: (A) the element responses
// of the chunk's scatterers in parallel, without attenuation each transmit side with them,
// convolved with the kept pulse spectrum of the chunk's start where it is long enough; on this
// thread, in the plain loop's order, the kept pulse spectrum each convolution uses (the
// transmit sides without attenuation, the pairs with it); then, where that spectrum grew
// within the chunk, (B) the transmit sides convolved anew in parallel; (C) the pair sums in
// parallel, in tiles of neighbouring pairs, each pair (with its mirror, for one aperture)
// adding its echoes in scatterer order, into the result's columns where it could be laid
// out first (`written` then tells so), else into the signals r. The sums are those of the plain loop bit for bit. Returns the first
// scatterer of a chunk in which an element response or a planned spectrum failed (m when none
// did), with st and r holding what the plain loop holds there: the caller goes on from there
// on its own state, which repeats the failure with its report.
int64_t parallel_pair_sums(sim_state& st, point_workers& team, const pair_job& job, signal_ptr& S,
                           std::vector<signal_ptr>& r, progress_clock& clock, bool& written) {
    const int64_t m = static_cast<int64_t>(job.sc.points.size());
    const int64_t n_tx = static_cast<int64_t>(job.n_tx);
    const int64_t n_rx = static_cast<int64_t>(job.n_rx);
    const int64_t per = n_tx + (job.one_aperture ? 0 : n_rx);  // element responses per scatterer
    constexpr int64_t responses_per_item = 4;
    const int64_t items_per = (per + responses_per_item - 1) / responses_per_item;  // of phase A, per scatterer
    // The pair sums: (j, k) alone for two apertures, (j, k) with (k, j) for k >= j for one.
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    for (std::size_t j = 0; j < job.n_tx; ++j)
        for (std::size_t k = job.one_aperture ? j : 0; k < job.n_rx; ++k) groups.emplace_back(j, k);
    const std::vector<std::vector<std::size_t>> tiles = pair_tiles(job, groups, team.states.size());
    result_columns columns;
    result_columns* const cols = lay_out_columns(st, team, job, groups, columns) ? &columns : nullptr;
    // Up to 4,096 signals a chunk, which stay in the processors' caches; beside the result's
    // columns, also no more than a twentieth of the result. (Each member releases what it
    // made for a chunk at its first item of the next, so little more than one chunk's signals
    // are held at a time; smaller chunks cost more team loops.)
    int64_t chunk = std::max<int64_t>(8, 4096 / (per + n_tx));
    if (cols) {
        const double result_bytes = 8.0 * static_cast<double>(cols->rows) * static_cast<double>(cols->planned.size());
        const double fit = 0.05 * result_bytes / std::max(1.0, cols->chunk_bytes_per_scatterer);
        chunk = std::max<int64_t>(8, std::min(chunk, static_cast<int64_t>(fit)));
    }
    sim_state spectra;  // where the new kept spectra are made before their use is reached
    copy_settings(spectra, st);
    const std::size_t slots = static_cast<std::size_t>(std::min(chunk, m));
    chunk_signals chunks[2] = {{job, slots, static_cast<std::size_t>(per)}, {job, slots, static_cast<std::size_t>(per)}};
    std::vector<int64_t> trial_allocs(slots * static_cast<std::size_t>(per));  // of each transmit side made in A
    std::vector<char> released(team.states.size());
    std::vector<int64_t> sums_made(groups.size());  // by the plain loop, for the columns' sums

    int64_t result = m;
    for (int64_t c0 = 0; c0 < m; c0 += chunk) {
        const int64_t n = std::min(chunk, m - c0);
        chunk_signals& now = chunks[(c0 / chunk) % 2];
        chunk_signals& before = chunks[1 - (c0 / chunk) % 2];
        std::vector<scatterer_work>& work = now.work;
        // Each member's first item of the chunk releases what it made for the chunk before.
        std::fill(released.begin(), released.end(), 0);
        auto release_before = [&](int w) {
            if (released[w]) return;
            released[w] = 1;
            before.release_made_by(w);
        };
        // The kept spectrum at the chunk's start: a transmit side convolved with it in A is the
        // plain loop's where the plan below keeps it for that use.
        const signal* start_spectrum = st.use_att ? nullptr : S.get();
        auto make_response = [&](int w, int64_t item) {
            const int64_t i = item / per;
            const int64_t e = item % per;
            const point3& P = job.sc.points[c0 + i];
            const bool transmit = e < n_tx;
            sim_state& ws = *team.states[w];
            // What a member that made nothing for the chunk before left in the slot.
            signal_ptr& slot = now.response(static_cast<std::size_t>(i), static_cast<std::size_t>(e));
            slot.reset();
            if (transmit) work[i].tx_conv[e].reset();
            signal_ptr s = element_response(ws, transmit ? job.tx : job.rx,
                                            static_cast<int32_t>(transmit ? e : e - n_tx), P, team.scratch[w]);
            if (transmit && s && start_spectrum && int64_t{s->n} + job.p2.n <= start_spectrum->n) {
                // A failure here only leaves the convolution to B, with nothing printed.
                print_recorder& recorder = *team.recorders[w];
                const std::size_t printed = recorder.text.size();
                const uint32_t made = static_cast<uint32_t>(ws.signal_count);
                try {
                    signal_ptr x = convolve_with_kept(ws, *s, job.p2, *start_spectrum);
                    detach_signal(x);
                    work[i].tx_conv[e] = std::move(x);
                    now.conv_maker[i * n_tx + e] = w;
                } catch (...) {
                    recorder.text.resize(printed);
                }
                trial_allocs[item] = static_cast<uint32_t>(ws.signal_count) - made;
            } else {
                trial_allocs[item] = 0;
            }
            detach_signal(s);
            slot = std::move(s);
            now.response_maker[item] = w;
        };
        // A scatterer's element responses four to an item: handing them out one at a time
        // costs the team more in its shared counters than the responses' own balance needs.
        point_outcome a = for_each_point(team, n * items_per, [&](int w, int64_t run) {
            release_before(w);
            const int64_t first = (run / items_per) * per + (run % items_per) * responses_per_item;
            const int64_t end = std::min(first + responses_per_item, (run / items_per + 1) * per);
            for (int64_t item = first; item < end; ++item) make_response(w, item);
        });
        int64_t complete = a.first_failed / items_per;  // scatterers whose every step succeeded

        // The uses of the kept spectrum in the plain loop's order; those of scatterer i start
        // at first_use[i].
        std::vector<spectrum_use> uses;
        std::vector<int64_t> first_use(static_cast<std::size_t>(complete) + 1, 0);
        for (int64_t i = 0; i < complete; ++i) {
            first_use[i] = static_cast<int64_t>(uses.size());
            const scatterer_work& w = work[i];
            try {
                if (!st.use_att) {
                    for (const signal_ptr& t : w.tx_resp) {
                        spectrum_use u;
                        if (t) u.total = u.need = int64_t{t->n} + job.p2.n;
                        uses.push_back(u);
                    }
                    continue;
                }
                for_each_pair(job, static_cast<std::size_t>(c0 + i), [&](std::size_t j, std::size_t k) {
                    const signal* t = w.tx_resp[j].get();
                    const signal* q = w.receive(job.one_aperture)[k].get();
                    spectrum_use u;
                    if (t && q) u.total = u.need = pair_need(st, job.p2, t->start, t->n, q->n);
                    uses.push_back(u);
                });
            } catch (...) {
                uses.resize(static_cast<std::size_t>(first_use[i]));
                complete = i;
            }
        }
        first_use[complete] = static_cast<int64_t>(uses.size());
        kept_spectra plan = plan_kept_spectra(spectra, job.p2, S.get(), uses, uses.size());
        while (first_use[complete] > static_cast<int64_t>(plan.ready)) --complete;

        // The transmit sides made in A with a spectrum the plan replaced before their use are
        // not the plain loop's: they are made again in B, and what they allocated is undone.
        int64_t allocated = 0;
        point_outcome b;
        if (!st.use_att) {
            bool again = false;
            for (int64_t u = 0; u < complete * n_tx; ++u) {
                const int64_t item = (u / n_tx) * per + u % n_tx;
                signal_ptr& x = work[u / n_tx].tx_conv[u % n_tx];
                if (x && plan.kept[u] == start_spectrum) continue;
                allocated -= trial_allocs[item];
                x.reset();
                again = again || work[u / n_tx].tx_resp[u % n_tx];
            }
            if (again) {
                b = for_each_point(team, complete * n_tx, [&](int w, int64_t item) {
                    release_before(w);
                    const signal* t = work[item / n_tx].tx_resp[item % n_tx].get();
                    signal_ptr& x = work[item / n_tx].tx_conv[item % n_tx];
                    if (!t || x) return;
                    x = convolve_with_kept(*team.states[w], *t, job.p2, *plan.kept[item]);
                    detach_signal(x);
                    now.conv_maker[item] = w;
                });
                complete = std::min(complete, b.first_failed / n_tx);
                allocated += b.allocs_before(complete * n_tx);
            }
        }
        const int64_t planned = first_use[complete];

        // Only storage can fail here, and a sum that lost its storage cannot be rebuilt: the
        // command ends with the error of the failed pair.
        std::vector<std::string> failure(groups.size());
        const point_outcome c = for_each_point(team, static_cast<int64_t>(tiles.size()), [&](int w, int64_t t) {
            release_before(w);
            sim_state& ws = *team.states[w];
            const std::vector<std::size_t>& tile = tiles[t];
            // The pair's sum, in its column or as a signal: its first echo (the plain loop's
            // sum is that echo), then each later one scaled and added.
            auto first = [&](std::size_t col, signal_ptr y) {
                if (!cols) r[col] = std::move(y);
                else if (y) cols->put(col, *y);
            };
            auto add = [&](std::size_t g, std::size_t col, const signal& y, double a_i) {
                if (cols) sums_made[g] += cols->add(col, y, a_i);
                else r[col] = add_scaled(ws, std::move(r[col]), y, a_i);
            };
            for (const std::size_t g : tile) {
                const std::size_t j = groups[g].first;
                const std::size_t k = groups[g].second;
                if (cols && c0 == 0) {
                    // The columns' first touch, by the members that fill them.
                    std::fill_n(cols->out + (j * job.n_rx + k) * cols->rows, cols->rows, 0.0);
                    if (job.one_aperture) std::fill_n(cols->out + (k * job.n_rx + j) * cols->rows, cols->rows, 0.0);
                }
                sums_made[g] = 0;
            }
            std::size_t g = tile[0];
            try {
                for (int64_t i = 0; i < complete; ++i) {
                    const std::size_t global = static_cast<std::size_t>(c0 + i);
                    const scatterer_work& sw = work[i];
                    const std::vector<signal_ptr>& rx_resp = sw.receive(job.one_aperture);
                    // Where pair (jj, kk) of this scatterer is in the plain loop's order.
                    auto use_of = [&](std::size_t jj, std::size_t kk) {
                        const bool mirrored = job.one_aperture && global > 0;
                        const std::size_t before = mirrored ? jj * job.n_rx - jj * (jj - 1) / 2 + (kk - jj)
                                                            : jj * job.n_rx + kk;
                        return first_use[i] + static_cast<int64_t>(before);
                    };
                    auto echo = [&](std::size_t jj, std::size_t kk, double scale) -> signal_ptr {
                        const signal* tr = sw.tx_resp[jj].get();
                        const signal* q = rx_resp[kk].get();
                        if (tr == nullptr || q == nullptr) return nullptr;
                        signal_ptr A;
                        if (ws.use_att) A = attenuate_spectrum(ws, *plan.kept[use_of(jj, kk)], 2 * static_cast<int64_t>(tr->start),
                                                               static_cast<int64_t>(job.p2.n) + tr->n, q->n);
                        return pair_echo(ws, job, *tr, *q, sw.tx_conv[jj].get(), std::move(A), scale);
                    };
                    const double a_i = job.sc.amplitudes[global] / st.fs;
                    for (const std::size_t gg : tile) {
                        g = gg;
                        const std::size_t j = groups[g].first;
                        const std::size_t k = groups[g].second;
                        const std::size_t jk = j * job.n_rx + k;
                        const std::size_t kj = k * job.n_rx + j;
                        if (global == 0) {
                            first(jk, echo(j, k, a_i));
                            if (job.one_aperture && k != j) first(kj, echo(k, j, a_i));
                        } else if (const signal_ptr y = echo(j, k, 1.0)) {
                            add(g, jk, *y, a_i);
                            if (job.one_aperture && k != j) add(g, kj, *y, a_i);
                        }
                    }
                }
            } catch (const host_error& e) {
                failure[g] = e.what();
            } catch (...) {
                // A storage failure, whose report a worker cannot print.
                failure[g] = msg::no_signal_storage;
            }
            for (const std::size_t gg : tile) {
                const std::size_t j = groups[gg].first;
                const std::size_t k = groups[gg].second;
                detach_signal(r[j * job.n_rx + k]);
                if (job.one_aperture) detach_signal(r[k * job.n_rx + j]);
            }
        });
        for (const std::string& text : failure)
            if (!text.empty()) throw host_error(text);

        allocated += a.allocs_before(complete * items_per) + c.allocs_before(static_cast<int64_t>(tiles.size()));
        for (const int64_t made : sums_made) allocated += made;
        for (int64_t u = 0; u < planned; ++u) allocated += plan.made_count[u];
        allocated -= keep_planned_spectrum(st, plan, static_cast<std::size_t>(planned), S);
        for (int64_t i = 0; i < complete; ++i) {
            // What the scatterer's element responses printed, in the plain loop's order.
            for (int64_t e = 0; e < items_per; ++e) a.show_printed(st, i * items_per + e);
            progress_report(st, clock, c0 + i, m);
        }
        if (complete < n) {
            if (cols) cols->hand_over(st, job, r);
            take_signals(st, r, allocated);
            result = c0 + complete;
            break;
        }
        count_signals(st, allocated);
    }
    // The last chunks' signals, each on the thread that made it.
    team.run([&](int w) {
        for (chunk_signals& held : chunks) held.release_made_by(w);
    });
    written = cols && result == m;
    if (written) st.io->create_result(1, 1, 1)[0] = columns.any ? static_cast<double>(columns.s_min) / (st.fs / job.d) : 0.0;
    return result;
}

}  // namespace ekvara
