// The 70 Hz schedule of every host: deadlines that do not drift, a fresh
// start after a stall instead of a burst, and a pause that moves the
// refreshes on (only once the schedule has begun).
#include <gtest/gtest.h>

#include <cstdint>

#include "hosts/common/retrace_schedule.hpp"

namespace kivo {
namespace {

constexpr std::int64_t kSecond = RetraceSchedule::kSecondNs;
constexpr std::int64_t kPeriod = RetraceSchedule::kPeriodNs;

// The deadline of refresh i after an anchor, on the exact 70 Hz grid.
constexpr std::int64_t Refresh(std::int64_t anchor, std::int64_t i) { return anchor + i * kSecond / 70; }

TEST(RetraceSchedule, DeadlinesCountFromTheAnchorWithoutDrift) {
    RetraceSchedule schedule;
    const std::int64_t start = 1000250000;
    std::int64_t deadline = 0;
    // each wait wakes a little late, as timers do; the deadlines stay on the grid
    std::int64_t now = start;
    for (int i = 1; i <= 700; ++i) {
        deadline = schedule.Next(now);
        EXPECT_EQ(deadline, Refresh(start, i)) << i;
        now = deadline + 900000;
    }
    EXPECT_EQ(deadline - start, 10 * kSecond);  // 700 refreshes are 10 s exactly
}

TEST(RetraceSchedule, AStallStartsAfreshInsteadOfBursting) {
    RetraceSchedule schedule;
    EXPECT_EQ(schedule.Next(0), Refresh(0, 1));
    EXPECT_EQ(schedule.Next(kPeriod), Refresh(0, 2));
    // late by up to four refreshes: the lost ones follow at once, to keep time
    EXPECT_EQ(schedule.Next(5 * kPeriod + kPeriod / 2), Refresh(0, 3));
    EXPECT_EQ(schedule.Next(5 * kPeriod + kPeriod / 2 + 1), Refresh(0, 4));
    // a stall of a second: one refresh from now, then the grid from there
    const std::int64_t back = kSecond + 4 * kPeriod;
    EXPECT_EQ(schedule.Next(back), back + kPeriod);
    EXPECT_EQ(schedule.Next(back + kPeriod), Refresh(back, 2));
}

TEST(RetraceSchedule, APauseMovesTheRefreshesOnAndResetStartsAgain) {
    RetraceSchedule schedule;
    // a pause before the first refresh moves nothing: the anchor is taken later
    schedule.Shift(3 * kSecond);
    EXPECT_EQ(schedule.Next(0), Refresh(0, 1));
    schedule.Next(kPeriod);      // deadline 2 periods
    schedule.Shift(5 * kSecond);  // held for 5 s
    EXPECT_EQ(schedule.Next(5 * kSecond + 2 * kPeriod), Refresh(5 * kSecond, 3));
    schedule.Reset();
    EXPECT_EQ(schedule.Next(7777000000), 7777000000 + kPeriod);
}

}  // namespace
}  // namespace kivo
