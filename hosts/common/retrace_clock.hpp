// The 70 Hz refresh of the graphics mode, from the steady clock with absolute
// deadlines: no drift, and after a stall it starts afresh instead of bursting.
#pragma once

#include <chrono>
#include <functional>

namespace kivo {

class RetraceClock {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kPeriod = std::chrono::nanoseconds(1000000000LL / 70);

    // Sleeps until the next refresh; `pump` is called while waiting (at least
    // once), so windows and terminals stay responsive.
    void WaitNext(const std::function<void()>& pump);
    // The time of the next refresh (the schedule as WaitNext keeps it), for a
    // host that sleeps to it in its own way.
    Clock::time_point Next();
    // Forget the schedule (after leaving the graphics mode).
    void Reset() { anchored_ = false; }
    // Move the schedule later by `held` (a pause), as if that time had not passed.
    void Shift(Clock::duration held) {
        if (anchored_) anchor_ += held;
    }

private:
    bool anchored_ = false;
    Clock::time_point anchor_{};
    long long count_ = 0;
};

// Sleeps until `deadline`, calling `pump` at least every `slice`.
void SleepUntil(RetraceClock::Clock::time_point deadline, const std::function<void()>& pump,
                std::chrono::milliseconds slice = std::chrono::milliseconds(8));

}  // namespace kivo
