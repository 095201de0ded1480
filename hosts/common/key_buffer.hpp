// The keyboard buffer: keys from the terminal and from the window, in the
// order typed, bounded like a PC's type-ahead buffer. A key without a
// character is stored as 0 followed by its PC scan code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace kivo {

// PC scan codes of keys without a character.
namespace scan {
inline constexpr std::uint8_t F1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t Home = 71;
inline constexpr std::uint8_t Up = 72;
inline constexpr std::uint8_t PgUp = 73;
inline constexpr std::uint8_t Left = 75;
inline constexpr std::uint8_t Right = 77;
inline constexpr std::uint8_t End = 79;
inline constexpr std::uint8_t Down = 80;
inline constexpr std::uint8_t PgDn = 81;
inline constexpr std::uint8_t Ins = 82;
inline constexpr std::uint8_t Del = 83;
}  // namespace scan

class KeyBuffer {
public:
    // Room for this many codes; a key that does not fit is dropped.
    static constexpr std::size_t kCapacity = 32;

    bool PushChar(std::uint8_t code) {
        if (codes_.size() + 1 > kCapacity) return false;
        codes_.push_back(code);
        return true;
    }
    bool PushScan(std::uint8_t scanCode) {
        if (codes_.size() + 2 > kCapacity) return false;
        codes_.push_back(0);
        codes_.push_back(scanCode);
        return true;
    }
    bool Empty() const { return codes_.empty(); }
    std::size_t Size() const { return codes_.size(); }
    std::optional<std::uint8_t> Pop() {
        if (codes_.empty()) return std::nullopt;
        const std::uint8_t code = codes_.front();
        codes_.pop_front();
        scanNext_ = !scanNext_ && code == 0 && !codes_.empty();
        return code;
    }
    // The next code is the scan code of a key whose 0 has been taken already.
    bool ScanCodeNext() const { return scanNext_ && !codes_.empty(); }
    void Clear() {
        codes_.clear();
        scanNext_ = false;
    }

    // The host's own events, kept beside the keys rather than among them: the
    // pause key, and a close of the window.
    void PressPause() { ++pausePresses_; }
    int TakePausePresses() { return std::exchange(pausePresses_, 0); }
    void RequestClose() { closeRequested_ = true; }
    bool TakeCloseRequest() { return std::exchange(closeRequested_, false); }

private:
    std::deque<std::uint8_t> codes_;
    bool scanNext_ = false;
    int pausePresses_ = 0;
    bool closeRequested_ = false;
};

}  // namespace kivo
