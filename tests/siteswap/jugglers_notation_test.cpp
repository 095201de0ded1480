// The jugglers' notation's reader: what it accepts and the balls it fixes,
// and what it refuses with which line.
#include <gtest/gtest.h>

#include "siteswap/jugglers_notation.hpp"

namespace kivo {
namespace {

// A row's ball count is the sum of its weights divided by its beats: b97531 gives 11+9+7+5+3+1 =
// 36 over 6 beats, so 6 balls, and [43]14 gives 12 over 3 beats, so 4.
TEST(JugglersNotation, AcceptedPatternsFixTheBallsAndWhereTheyStart) {
    struct Case {
        std::string typed;
        // The text as the reader hands it back: capitals become small letters, while blanks and
        // brackets stay where they were typed.
        std::string shown;
        int balls;
        // In a4 the left hand throws the a at beats 1, 3, 5, 7 and 9 before the first one returns
        // at beat 11, so 5 balls start there; the right hand's 4s leave at beats 2 and 4 and come
        // back from beat 6 on, which gives it the other 2.
        int left;  // the hand that throws first starts with the balls it throws before it catches one
        // Counted in beats, not in written pairs: a pair fills two beats, so (4,4) has 2, and a
        // closing * adds the swapped half, which takes (4,2x)* from 2 to 4.
        int beats;
        bool synchronous;
    };
    const std::vector<Case> cases = {
        {"3", "3", 3, 2, 1, false},
        {"B97531", "b97531", 6, 3, 6, false},
        {"a4", "a4", 7, 5, 2, false},
        {"(4,4)", "(4,4)", 4, 2, 2, true},
        {"(4,2X)*", "(4,2x)*", 3, 1, 4, true},
        {"(6x,4)*", "(6x,4)*", 5, 3, 4, true},
        {"(4,2x)(2x,4)", "(4,2x)(2x,4)", 3, 1, 4, true},
        {" [ 3 2 ] 1 ", " [ 3 2 ] 1 ", 3, 2, 2, false},
        {"[43]14", "[43]14", 4, 2, 3, false},
        {"([4x2],2x)", "([4x2],2x)", 4, 2, 2, true},
        {"0", "0", 0, 0, 1, false},
        {"k", "k", 20, 10, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const NotationReading reading = ReadNotation(c.typed);
        EXPECT_EQ(reading.verdict, NotationVerdict::Valid) << reading.message;
        EXPECT_EQ(reading.shown, c.shown);
        EXPECT_EQ(reading.ballCount, c.balls);
        EXPECT_EQ(reading.leftBalls, c.left);
        EXPECT_EQ(reading.pattern.period, c.beats);
        EXPECT_EQ(reading.pattern.timing == Timing::Pairs, c.synchronous);
        // the balls that start in the hands are the balls of the pattern
        const std::vector<int> start = StartingBalls(reading.pattern);
        EXPECT_EQ(start[0] + start[1], c.balls);
    }
}

// Positions in the messages count from 1 and include blanks: (4 4) is refused at the second 4,
// character 4, not at the blank. A pair that breaks off is reported one past its end, as (4,4 at
// character 5, whereas an unclosed [ is reported where it was opened.
TEST(JugglersNotation, RefusedPatternsSayWhyAndWhere) {
    struct Case {
        std::string typed;
        NotationVerdict verdict;
        std::string message;
    };
    // Landing beats explain the Invalid rows: in 543 the 5 of beat 1, the 4 of beat 2 and the 3 of
    // beat 3 all come down at beat 6. The long row of letters works alike, from w = 32 at beat 1
    // to b = 11 at beat 22, all landing at 33; its p is read as the throw 25 at beat 8, not as a
    // pass.
    const std::vector<Case> cases = {
        {"53!", NotationVerdict::Unreadable, "Only throws 0-9 and a-z, x, p, ( , ) [ / ] < | >, * and blanks (character 3)."},
        {"5\xe5", NotationVerdict::Unreadable, "Only throws 0-9 and a-z, x, p, ( , ) [ / ] < | >, * and blanks (character 2)."},
        {"5x1", NotationVerdict::Unreadable, "x marks a crossing throw in a pair (a,b); it is no throw (character 2)."},
        {"x", NotationVerdict::Unreadable, "x marks a crossing throw in a pair (a,b); it is no throw (character 1)."},
        {"(x4,4)", NotationVerdict::Unreadable, "x follows a throw in a pair and makes it cross (character 2)."},
        {"(4,4", NotationVerdict::Unreadable, "A pair is two throws in brackets: (4,2x) (character 5)."},
        {"(4 4)", NotationVerdict::Unreadable, "A pair is two throws in brackets: (4,2x) (character 4)."},
        {"(4,)", NotationVerdict::Unreadable, "A pair is two throws in brackets: (4,2x) (character 4)."},
        {"(4,4)3", NotationVerdict::Unreadable, "A pattern is either throws or pairs (a,b), not both (character 6)."},
        {"3(4,4)", NotationVerdict::Unreadable, "A pattern is either throws or pairs (a,b), not both (character 2)."},
        // a message longer than the text screen's 79 columns is broken at a blank outside brackets
        {"3*", NotationVerdict::Unreadable,
         "* repeats the pairs before it with the hands swapped; it follows a pair\n(character 2)."},
        {"(4,2x)*(4,4)", NotationVerdict::Unreadable,
         "* repeats the pairs before it with the hands swapped; it comes last\n(character 8)."},
        {"[32", NotationVerdict::Unreadable, "A multiplex [32] is closed with ] (character 1)."},
        {"[]1", NotationVerdict::Unreadable, "A multiplex [32] holds at least one throw (character 1)."},
        {"[3[2]]", NotationVerdict::Unreadable, "A multiplex [32] holds throws only (character 3)."},
        {"]", NotationVerdict::Unreadable, "A throw is missing here (character 1)."},
        {"   ", NotationVerdict::NoThrow, "A pattern has to contain at least ONE throw."},
        {"543", NotationVerdict::Invalid,
         "Not valid: at beat 6 the right hand catches 3 balls and throws 1.\n"
         "They were thrown at beats 1, 2 and 3."},
        {"wvutsrqponmlkjihgfedcb", NotationVerdict::Invalid,
         "Not valid: at beat 33 the left hand catches 22 balls and throws 1.\n"
         "They were thrown at beats 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,\n"
         "16, 17, 18, 19, 20, 21 and 22."},
        {"[33]1", NotationVerdict::Invalid,
         "Not valid: at beat 4 the right hand catches 2 balls and throws 1.\n"
         "They were thrown at beat 1."},
        // an odd throw in a pair lands between the pairs
        {"(3,3)", NotationVerdict::Invalid,
         "Not valid: at beat 4 the left hand catches 1 ball and throws none.\n"
         "It was thrown at beat 1."},
        {"(4x,4)", NotationVerdict::Invalid,
         "Not valid: at beat 5 the right hand catches 2 balls and throws 1.\n"
         "They were thrown at beat 1."},
        {"l", NotationVerdict::TooManyBalls, "A pattern of 21 balls is more than the 20 that can be shown."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const NotationReading reading = ReadNotation(c.typed);
        EXPECT_EQ(reading.verdict, c.verdict);
        EXPECT_EQ(reading.message, c.message);
    }
}

// Two jugglers: <a|b> a beat of both, p a pass to the other one, several
// beats of a juggler in one bracket; the counts and verdicts another reader
// of this notation gives.
TEST(JugglersNotation, TwoJugglersPassing) {
    // The ball count is the sum of both jugglers' weights over the beats: <4p|3><3|4p> gives 14
    // over 2 beats, so 7. The refused <4|2p> fails at beat 5, where juggler 1's left hand gets
    // back its own 4 from beat 1 and also the pass juggler 2 threw at beat 3.
    const struct {
        const char* written;
        NotationVerdict verdict;
        // Zero here and an empty start are fillers in a refused row; the loop leaves such a row
        // before it compares them.
        int balls;
        std::vector<int> start;  // juggler 1's left and right hand, then juggler 2's
        std::string message;
    } cases[] = {
        {"<3p|3p>", NotationVerdict::Valid, 6, {2, 1, 2, 1}, ""},
        {"<3p 3|3p 3>", NotationVerdict::Valid, 6, {2, 1, 2, 1}, ""},
        {"<3p|3p><3|3>", NotationVerdict::Valid, 6, {2, 1, 2, 1}, ""},
        {"<4p|3><3|4p>", NotationVerdict::Valid, 7, {2, 2, 2, 1}, ""},
        {"<(4p,4)|(4p,4)>", NotationVerdict::Valid, 8, {2, 2, 2, 2}, ""},
        // a digit straight after p names the juggler: a / stands between a multiplex's throws
        {"<[3p3]|[3p3]>", NotationVerdict::Unreadable, 0, {}, "p3 passes to juggler 3, but there are 2 (character 5)."},
        {"<4|2p>", NotationVerdict::Invalid, 0, {},
         "Not valid: at beat 5 juggler 1's left hand catches 2 balls and throws 1.\nThey were thrown at beats 1 and 3."},
        {"<3p2|3p1>", NotationVerdict::Valid, 6, {2, 1, 2, 1}, ""},
        {"<[3p/3]|[3p/3]>", NotationVerdict::Valid, 12, {4, 2, 4, 2}, ""},
        {"<3p3|3p>", NotationVerdict::Unreadable, 0, {}, "p3 passes to juggler 3, but there are 2 (character 4)."},
        {"<3p|3p>*", NotationVerdict::Unreadable, 0, {}, "* is not for the jugglers' beats; write both halves (character 8)."},
        {"<3p|3p|3p>", NotationVerdict::Unreadable, 0, {}, "Two jugglers at most: <3p|3p> (character 1)."},
        {"<3p 3|3p>", NotationVerdict::Unreadable, 0, {},
         "Each juggler's part of a <...> has as many beats (character 1)."},
        {"<3p|3p", NotationVerdict::Unreadable, 0, {}, "<3p|3p> is closed with > (character 1)."},
        {"<3p|3p>3", NotationVerdict::Unreadable, 0, {},
         "Every beat of the jugglers is written in angle brackets: <3p|3p> (character 8)."},
        {"<3p|(3p,3)>", NotationVerdict::Unreadable, 0, {},
         "A pattern is either throws or pairs (a,b), not both (character 5)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const NotationReading reading = ReadNotation(c.written);
        EXPECT_EQ(reading.verdict, c.verdict) << reading.message;
        if (c.verdict != NotationVerdict::Valid) {
            EXPECT_EQ(reading.message, c.message);
            continue;
        }
        EXPECT_EQ(reading.pattern.jugglers, 2);
        EXPECT_EQ(reading.ballCount, c.balls);
        EXPECT_EQ(StartingBalls(reading.pattern), c.start);
    }
    // a pass lands in the other juggler's hand that throws at the beat its weight says
    const JugglingPattern two = ReadNotation("<3p 3|3p 3>").pattern;
    // One beat holds the throws of both jugglers, so 3p 3 on each side makes two beats, not four.
    // The assertion ends the test before the lines below could index a beat that is not there.
    ASSERT_EQ(two.beats.size(), 2u);
    // A throw lists its weight, the hand it leaves and the hand it reaches, with hands numbered as
    // in start: 0 and 1 for juggler 1's left and right, 2 and 3 for juggler 2's. The 3p from hand
    // 0 at beat 1 lands at beat 4, an even beat, so in juggler 2's right hand, 3.
    EXPECT_EQ(two.beats[0].throws, (std::vector<Throw>{{3, 0, 3}, {3, 2, 1}}));
    EXPECT_EQ(two.beats[1].throws, (std::vector<Throw>{{3, 1, 0}, {3, 3, 2}}));
}

}  // namespace
}  // namespace kivo
