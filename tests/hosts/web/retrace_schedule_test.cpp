// The page's 70 Hz schedule: deadlines that do not drift, a fresh start after
// a stall instead of a burst, and a pause that moves the refreshes on.
#include <gtest/gtest.h>

#include <cmath>

#include "hosts/web/retrace_schedule.hpp"

namespace kivo {
namespace {

constexpr double kPeriod = RetraceSchedule::kPeriodMs;

TEST(RetraceSchedule, DeadlinesCountFromTheAnchorWithoutDrift) {
    RetraceSchedule schedule;
    const double start = 1000.25;
    double deadline = 0;
    // each wait wakes a little late, as timers do; the deadlines stay on the grid
    double now = start;
    for (int i = 1; i <= 700; ++i) {
        deadline = schedule.Next(now);
        EXPECT_NEAR(deadline, start + i * kPeriod, 1e-9) << i;
        now = deadline + 0.9;
    }
    EXPECT_NEAR(deadline - start, 10000.0, 1e-6);  // 700 refreshes are 10 s exactly
}

TEST(RetraceSchedule, AStallStartsAfreshInsteadOfBursting) {
    RetraceSchedule schedule;
    EXPECT_NEAR(schedule.Next(0), kPeriod, 1e-9);
    EXPECT_NEAR(schedule.Next(kPeriod), 2 * kPeriod, 1e-9);
    // late by up to four refreshes: the lost ones follow at once, to keep time
    EXPECT_NEAR(schedule.Next(5.5 * kPeriod), 3 * kPeriod, 1e-9);
    EXPECT_NEAR(schedule.Next(5.6 * kPeriod), 4 * kPeriod, 1e-9);
    // a tab hidden for a second: one refresh from now, then the grid from there
    const double back = 1000.0 + 4 * kPeriod;
    EXPECT_NEAR(schedule.Next(back), back + kPeriod, 1e-9);
    EXPECT_NEAR(schedule.Next(back + kPeriod), back + 2 * kPeriod, 1e-9);
}

TEST(RetraceSchedule, APauseMovesTheRefreshesOnAndResetStartsAgain) {
    RetraceSchedule schedule;
    schedule.Next(0);
    schedule.Next(kPeriod);  // deadline 2 periods
    schedule.Shift(5000);    // held for 5 s
    EXPECT_NEAR(schedule.Next(5000 + 2 * kPeriod), 5000 + 3 * kPeriod, 1e-9);
    schedule.Reset();
    EXPECT_NEAR(schedule.Next(7777), 7777 + kPeriod, 1e-9);
}

}  // namespace
}  // namespace kivo
