/*
 * Takes whole keys from the keyboard buffer and applies them to a line that changes only at its
 * end. When Key answers Edit it has left the line as it was, so the editor can start from that
 * line and the same key.
 */
#include "hosts/common/line_reader.hpp"

namespace kivo {

std::optional<LineKey> PopLineKey(KeyBuffer& keys) {
    // Left in the buffer, the scan code would pass for a character: 72, the Up key, would type H.
    if (keys.ScanCodeNext()) keys.Pop();
    const std::optional<std::uint8_t> code = keys.Pop();
    if (!code) return std::nullopt;
    if (*code != 0) return LineKey{false, *code};
    // a key without a character: 0, then its scan code
    const std::optional<std::uint8_t> scanCode = keys.Pop();
    if (!scanCode) return std::nullopt;
    return LineKey{true, *scanCode};
}

LineReader::Action LineReader::Key(LineKey key) {
    if (key.scan) return prompt_ == Prompt::Editable ? Action::Edit : Action::Ignore;
    switch (key.code) {
        case kEnter:
            return Action::Done;
        case kBackspace:
            if (line_.empty()) return Action::Ignore;
            line_.pop_back();
            return Action::Erase;
        case kCtrlD:
            // Handed over on an empty line too, where LineEditor::Char answers Done.
            if (prompt_ == Prompt::Editable) return Action::Edit;
            return prompt_ == Prompt::Pattern && line_.empty() ? Action::Done : Action::Ignore;
        default:
            break;
    }
    if (!IsLineCharacter(key.code) || line_.size() >= kLongestLine) return Action::Ignore;
    line_.push_back(static_cast<char>(key.code));
    return Action::Echo;
}

}  // namespace kivo
