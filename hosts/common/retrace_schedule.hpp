// The 70 Hz refresh of the graphics mode as a schedule: absolute deadlines
// counted from an anchor, so that no error adds up; after a stall of more
// than a few refreshes (a suspended process, a hidden tab, a busy machine) the
// schedule starts afresh from now instead of catching up in a burst; a pause
// moves it on by the time it held. Pure: times in, deadlines out, in
// nanoseconds of whatever steady clock the host reads.
#pragma once

#include <cstdint>

namespace kivo {

class RetraceSchedule {
public:
    static constexpr std::int64_t kSecondNs = 1000000000;
    static constexpr int kRefreshesPerSecond = 70;
    static constexpr std::int64_t kPeriodNs = kSecondNs / kRefreshesPerSecond;
    // Late by more than this many refreshes: start afresh.
    static constexpr int kStallRefreshes = 4;

    // The deadline of the next refresh, asked at `nowNs`.
    std::int64_t Next(std::int64_t nowNs) {
        if (!anchored_) {
            anchored_ = true;
            anchor_ = nowNs;
            count_ = 0;
        }
        ++count_;
        std::int64_t deadline = anchor_ + count_ * kSecondNs / kRefreshesPerSecond;
        if (nowNs > deadline + kStallRefreshes * kPeriodNs) {
            anchor_ = nowNs;
            count_ = 1;
            deadline = anchor_ + kPeriodNs;
        }
        return deadline;
    }
    // The animation stood still for `heldNs`: the refreshes after it move on by as much.
    void Shift(std::int64_t heldNs) {
        if (anchored_) anchor_ += heldNs;
    }
    // Forget the schedule (a new animation starts it again).
    void Reset() { anchored_ = false; }

private:
    bool anchored_ = false;
    std::int64_t anchor_ = 0;
    std::int64_t count_ = 0;
};

}  // namespace kivo
