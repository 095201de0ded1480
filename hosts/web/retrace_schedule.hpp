// The page's 70 Hz refresh: absolute deadlines counted from an anchor on the
// page's clock (milliseconds), so no error adds up; after a stall of more than
// a few refreshes (a hidden tab, a busy machine) the schedule starts afresh
// from now instead of catching up in a burst; a pause shifts it by the time it
// held. Pure: times in, deadlines out.
#pragma once

namespace kivo {

class RetraceSchedule {
public:
    static constexpr double kPeriodMs = 1000.0 / 70.0;
    // Late by more than this many refreshes: start afresh.
    static constexpr int kStallRefreshes = 4;

    // The deadline of the next refresh, asked at `nowMs`.
    double Next(double nowMs) {
        if (!anchored_) {
            anchored_ = true;
            anchor_ = nowMs;
            count_ = 0;
        }
        ++count_;
        double deadline = anchor_ + static_cast<double>(count_) * kPeriodMs;
        if (nowMs > deadline + kStallRefreshes * kPeriodMs) {
            anchor_ = nowMs;
            count_ = 1;
            deadline = anchor_ + kPeriodMs;
        }
        return deadline;
    }
    // The animation stood still for `heldMs`: the refreshes after it move on by as much.
    void Shift(double heldMs) { anchor_ += heldMs; }
    // Forget the schedule (a new animation starts it again).
    void Reset() { anchored_ = false; }

private:
    bool anchored_ = false;
    double anchor_ = 0;
    long long count_ = 0;
};

}  // namespace kivo
