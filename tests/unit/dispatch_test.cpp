#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace ekvara::testing {
namespace {

TEST(dispatch, refuses_everything_but_init_before_initialisation) {
    sim_state st;
    fake_host h;
    EXPECT_FALSE(h.call(st, {5002.0}));
    EXPECT_EQ(h.error, "Error: You must call ekvara_init as the first procedure to initialize ekvara");
    EXPECT_FALSE(h.call(st, {}));
    EXPECT_EQ(h.error, "Internal Error 1: Mat_ekvara must be called with at least one argument");
}

}  // namespace
}  // namespace ekvara::testing
