// A shareable start: the page's address names a pattern (index.html#531) and,
// if wanted, the answers of the two dialogs (?pattern=531&balls=3&left=2).
// The page then answers the prompt, the dialogs and "Press any key to display
// the pattern..." as if they had been typed: each answer only to the question
// it belongs to, the one on the console at that moment. A question it has no
// answer for (a refused value asked again, a refused pattern's key) ends the
// script, and the user goes on from there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace kivo {

struct StartLink {
    Cp437Text pattern;                 // empty: no start from the address
    std::optional<Cp437Text> balls;    // the answer to "Number of balls"; none keeps the proposal
    std::optional<Cp437Text> left;     // the answer to "Balls in left hand"
};

// `hash` is the address's fragment with its "#", `query` its query with "?"
// (either may be empty). The query's pattern wins over the fragment. Text is
// percent-decoded UTF-8; '+' stays '+', a throw of the pattern language;
// characters without a CP437 byte are dropped.
StartLink ParseStartLink(std::string_view hash, std::string_view query);

class StartScript {
public:
    StartScript() = default;
    explicit StartScript(StartLink link);

    bool Active() const { return step_ != Step::Done; }
    // The line to type at the prompt whose row reads `row` so far (without
    // trailing blanks); nothing
    // (and the script ends) when the row asks something else.
    std::optional<Cp437Text> LineFor(std::string_view row);
    // The key to press at a key wait whose row reads `row`.
    std::optional<std::uint8_t> KeyFor(std::string_view row);
    void Stop() { step_ = Step::Done; }

private:
    enum class Step { Pattern, Balls, Left, StartKey, Done };
    StartLink link_;
    Step step_ = Step::Done;
};

}  // namespace kivo
