// The helper threads of the calculations, kept between commands: the same helpers serve one
// calculation after another with the results of one thread bit for bit, they follow the
// thread count asked for, end with the state (and at ekvara_end), and a forked process, which
// has none of them, starts its own. Helpers are seen as the threads of this process
// (/proc/self/task).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "scat_fixture.h"
#include "support/fake_host.h"

namespace ekvara {
namespace {

using testing::arg;
using testing::fake_host;

std::set<std::string> threads_of_process() {
    std::set<std::string> ids;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return ids;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') ids.insert(e->d_name);
    closedir(dir);
    return ids;
}

// The threads of this process that `before` did not have.
std::set<std::string> threads_since(const std::set<std::string>& before) {
    std::set<std::string> added;
    for (const std::string& id : threads_of_process())
        if (!before.count(id)) added.insert(id);
    return added;
}

// The added threads once those that are ending have gone: a joined thread may stay listed
// for a moment while the kernel finishes its exit (longer on a loaded machine), so this waits
// up to five seconds for at most `most` of them to be left.
std::set<std::string> threads_left_since(const std::set<std::string>& before, std::size_t most) {
    std::set<std::string> added = threads_since(before);
    for (int i = 0; i < 500 && added.size() > most; ++i) {
        usleep(10000);
        added = threads_since(before);
    }
    return added;
}

// 64 field points from 10 to 50 mm deep, sideways from -8 to 8 mm.
arg field_points() {
    std::vector<point3> p;
    for (int j = 0; j < 64; ++j) p.push_back({-8e-3 + 0.25e-3 * j, 0.0, 10e-3 + 0.6e-3 * j});
    return testing::field_points(p);
}

// A session with an 8-element array (handle 0) whose calculations use `threads` threads.
void session(simulator& st, fake_host& h, int threads) {
    testing::init_quiet(st, h);
    testing::scat_array(st, h, 8);
    st.worker_threads = threads;
}

// The calculations the tests run one after another, on the array both ways where two apply.
const std::vector<std::vector<arg>> calculations = {
    {4001.0, 0.0, field_points()},
    {4003.0, 0.0, 0.0, field_points()},
    {4007.0, 0.0, 0.0, field_points(), arg::column(std::vector<double>(64, 0.5)), 1.0},
    {4002.0, 0.0, field_points()},
};

std::vector<double> result_of(simulator& st, fake_host& h, const std::vector<arg>& call) {
    EXPECT_TRUE(h.call(st, call)) << h.error;
    return h.results.count(0) ? h.results.at(0).data : std::vector<double>{};
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(helper_team, the_same_helpers_serve_calculation_after_calculation_and_end_with_the_state) {
    std::vector<std::vector<double>> one;
    {
        simulator st;
        fake_host h;
        session(st, h, 1);
        for (const auto& call : calculations) one.push_back(result_of(st, h, call));
    }
    const std::set<std::string> before = threads_of_process();
    {
        simulator st;
        fake_host h;
        session(st, h, 4);
        EXPECT_TRUE(threads_since(before).empty()) << "helpers started before a calculation needs them";
        std::set<std::string> helpers;
        for (std::size_t k = 0; k < calculations.size(); ++k) {
            EXPECT_TRUE(same_bits(result_of(st, h, calculations[k]), one[k])) << "calculation " << k;
            if (k == 0) helpers = threads_since(before);
            EXPECT_EQ(helpers.size(), 3u);
            EXPECT_EQ(threads_since(before), helpers) << "calculation " << k;
        }
    }
    EXPECT_TRUE(threads_left_since(before, 0).empty()) << "helpers outlived their state";
}

TEST(helper_team, helpers_follow_the_thread_count_and_end_at_ekvara_end) {
    const std::set<std::string> before = threads_of_process();
    simulator st;
    fake_host h;
    session(st, h, 4);
    // A call too small to share and a one-thread session start nobody and end nobody.
    const struct {
        int threads;
        std::vector<arg> call;
        std::size_t helpers;
    } steps[] = {
        {4, {4001.0, 0.0, arg::rows_of({{0.0, 0.0, 0.03}})}, 0},
        {4, calculations[0], 3},
        {1, calculations[0], 3},
        {2, calculations[0], 1},
        {6, calculations[0], 5},
        {4, calculations[3], 3},
    };
    for (const auto& s : steps) {
        st.worker_threads = s.threads;
        result_of(st, h, s.call);
        EXPECT_EQ(threads_left_since(before, s.helpers).size(), s.helpers) << s.threads << " threads";
    }
    ASSERT_TRUE(h.call(st, {5002.0})) << h.error;
    EXPECT_TRUE(threads_left_since(before, 0).empty());
    session(st, h, 4);
    result_of(st, h, calculations[0]);
    EXPECT_EQ(threads_since(before).size(), 3u) << "a new session starts them again";
}

// A forked child has only the thread that forked: it must not wait for the parent's helpers
// but start its own, and leave the parent's team alone.
TEST(helper_team, a_forked_process_starts_its_own_helpers) {
    simulator st;
    fake_host h;
    session(st, h, 1);
    const std::vector<double> want = result_of(st, h, calculations[1]);
    const std::set<std::string> before = threads_of_process();
    st.worker_threads = 4;
    result_of(st, h, calculations[0]);
    ASSERT_EQ(threads_since(before).size(), 3u);
    const std::set<std::string> parent_threads = threads_of_process();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);  // a child waiting for helpers that are not there ends here
        const std::size_t alone = threads_of_process().size();
        const bool same = same_bits(result_of(st, h, calculations[1]), want);
        const bool started = threads_of_process().size() == alone + 3;
        _exit(same && started ? 0 : same ? 2 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not finish (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: results differ, 2: no helpers of its own";
    EXPECT_TRUE(same_bits(result_of(st, h, calculations[1]), want));
    EXPECT_EQ(threads_of_process(), parent_threads);
}

}  // namespace
}  // namespace ekvara
