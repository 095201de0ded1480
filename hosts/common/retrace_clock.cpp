#include "hosts/common/retrace_clock.hpp"

#include <ctime>

namespace kivo {

namespace {

void SleepAbsolute(RetraceClock::Clock::time_point when) {
    // steady_clock is CLOCK_MONOTONIC on Linux
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    timespec ts{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

}  // namespace

void SleepUntil(RetraceClock::Clock::time_point deadline, const std::function<void()>& pump,
                std::chrono::milliseconds slice) {
    pump();
    for (;;) {
        const auto now = RetraceClock::Clock::now();
        if (now >= deadline) return;
        if (deadline - now > slice) {
            SleepAbsolute(now + slice);
            pump();
        } else {
            SleepAbsolute(deadline);
            return;
        }
    }
}

void RetraceClock::WaitNext(const std::function<void()>& pump) { SleepUntil(Next(), pump); }

RetraceClock::Clock::time_point RetraceClock::Next() {
    const auto now = Clock::now();
    if (!anchored_) {
        anchored_ = true;
        anchor_ = now;
        count_ = 0;
    }
    ++count_;
    auto deadline = anchor_ + std::chrono::nanoseconds(count_ * 1000000000LL / 70);
    // Stalled for more than a few refreshes (suspended, debugger): start the
    // schedule afresh from now rather than catching up in a burst.
    if (now > deadline + 4 * kPeriod) {
        anchor_ = now;
        count_ = 1;
        deadline = anchor_ + kPeriod;
    }
    return deadline;
}

}  // namespace kivo
