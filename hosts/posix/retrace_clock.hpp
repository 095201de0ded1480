// The 70 Hz refresh of the graphics mode on the steady clock: the retrace
// schedule read with the clock's time, for a host that sleeps to it in its
// own way.
#pragma once

#include <chrono>

#include "hosts/common/retrace_schedule.hpp"

namespace kivo {

class RetraceClock {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kPeriod = std::chrono::nanoseconds(RetraceSchedule::kPeriodNs);

    // The time of the next refresh.
    Clock::time_point Next() {
        const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(schedule_.Next(now))));
    }
    // Forget the schedule (after leaving the graphics mode).
    void Reset() { schedule_.Reset(); }
    // Move the schedule later by `held` (a pause), as if that time had not passed.
    void Shift(Clock::duration held) {
        schedule_.Shift(std::chrono::duration_cast<std::chrono::nanoseconds>(held).count());
    }

private:
    RetraceSchedule schedule_;
};

}  // namespace kivo
