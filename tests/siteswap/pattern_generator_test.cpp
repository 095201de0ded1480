// The generator against known counts (formulas, Juggling Lab's generator)
// and against brute forces written here that try every sequence of throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <cstdint>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "siteswap/pattern_generator.hpp"

namespace kivo {
namespace {

struct Query {
    GeneratorQuery query;
    int period = 1;
};

// Runs the generator to its end, since the callback returns true for each pattern, and joins the
// pieces of a pattern into one string, so 5, 3 and 1 come back as 531. The order is the
// generator's own, and the number it returns must match the number of callbacks.
std::vector<std::string> Listed(const Query& q) {
    std::vector<std::string> listed;
    const std::uint64_t count = GeneratePatterns(q.query, q.period, [&](const GeneratedPattern& pattern) {
        std::string text;
        for (const std::string_view step : pattern.written) text += step;
        EXPECT_EQ(pattern.written.size(), pattern.steps.size());
        listed.push_back(text);
        return true;
    });
    EXPECT_EQ(count, listed.size());
    return listed;
}

Query MakeQuery(int balls, int highest, int period) {
    Query q;
    q.query.balls = balls;
    q.query.highestThrow = highest;
    q.period = period;
    return q;
}

// --- the known counts, with no limit on the throws' height ---------------

std::int64_t Power(std::int64_t base, int exponent) {
    std::int64_t value = 1;
    while (exponent-- > 0) value *= base;
    return value;
}

std::int64_t Totient(int n) {
    int count = 0;
    for (int k = 1; k <= n; ++k) count += std::gcd(k, n) == 1;
    return count;
}

// Trial division shrinks n as it goes, so a p that still divides it is a prime. 6 loses 2 and then
// 3, flips the sign twice and gives 1; 4 is still divisible by 2 after losing it once, a square
// factor, and gives 0; 1 skips the loop and gives 1.
int Moebius(int n) {
    int sign = 1;
    for (int p = 2; p <= n; ++p) {
        if (n % p != 0) continue;
        n /= p;
        if (n % p == 0) return 0;
        sign = -sign;
    }
    return sign;
}

// sequences of b balls and n throws, rotations counted apart
std::int64_t Sequences(int b, int n) { return Power(b + 1, n) - Power(b, n); }

// Burnside's lemma averages over the n rotations how many sequences each one leaves unchanged;
// Totient(n / d) rotations leave those that repeat after d throws. For 3 balls and 3 throws that
// is 2 x 1 + 1 x 37 = 39, and 39 / 3 = 13.
std::int64_t MergedByRotation(int b, int n) {
    std::int64_t sum = 0;
    for (int d = 1; d <= n; ++d) {
        if (n % d == 0) sum += Totient(n / d) * Sequences(b, d);
    }
    return sum / n;
}

// Moebius inversion strips the sequences that are shorter ones repeated, and dividing by n merges
// the rotations, which are all different for what is left. For 2 balls and 4 throws: 0 x 1 - 1 x 5
// + 1 x 65 = 60, and 60 / 4 = 15.
std::int64_t OfExactPeriod(int b, int n) {
    std::int64_t sum = 0;
    for (int d = 1; d <= n; ++d) {
        if (n % d == 0) sum += Moebius(n / d) * Sequences(b, d);
    }
    return sum / n;
}

// A rotation by d that changes nothing means the first d throws fill the whole text, as 51 does in
// 5151. One character has to stand for one throw, and a single throw has no shorter period, so it
// gives false.
bool RepeatsAShorterOne(const std::string& pattern) {
    const std::size_t n = pattern.size();
    for (std::size_t d = 1; d < n; ++d) {
        if (n % d == 0 && pattern.substr(d) + pattern.substr(0, d) == pattern) return true;
    }
    return false;
}

TEST(SiteswapGenerator, TheFormulasStatedByHand) {
    // the counts the formulas are known to give, so that they are right here
    EXPECT_EQ(MergedByRotation(3, 1), 1);
    EXPECT_EQ(MergedByRotation(3, 2), 4);
    EXPECT_EQ(MergedByRotation(3, 3), 13);
    EXPECT_EQ(OfExactPeriod(2, 4), 15);
    EXPECT_EQ(Sequences(3, 3), 37);
}

TEST(SiteswapGenerator, CountsAgreeWithTheFormulas) {
    // b x n <= 9: no throw of b balls in n beats can be higher than 9
    for (int balls = 0; balls <= 9; ++balls) {
        // The weights of a pattern add up to balls x period, so within this product the limit of 9
        // shuts out nothing and the formulas, which know no limit, still apply. With 0 balls the
        // periods run up to 9, with 9 balls just period 1 is tried.
        for (int period = 1; period <= 9 && balls * period <= 9; ++period) {
            SCOPED_TRACE(std::to_string(balls) + " balls, period " + std::to_string(period));
            const std::vector<std::string> listed = Listed(MakeQuery(balls, 9, period));
            EXPECT_EQ(static_cast<std::int64_t>(listed.size()), MergedByRotation(balls, period));
            const auto exact = std::count_if(listed.begin(), listed.end(),
                                             [](const std::string& p) { return !RepeatsAShorterOne(p); });
            EXPECT_EQ(exact, OfExactPeriod(balls, period));
            // Equal counts alone would hide one pattern listed twice in place of another that is
            // left out.
            EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());
        }
    }
}

// --- the brute force: every sequence of throws ---------------------------

struct Judged {
    std::string listed;  // the rotation to show
    bool ground = false;
    bool prime = false;
};

// The balls due at each beat from `beat` on, from the throws of the beats
// before it in the endlessly repeated pattern, as a string of 0s and 1s.
std::string DueAt(const std::string& p, int beat, int highest) {
    const int n = static_cast<int>(p.size());
    std::string due(static_cast<std::size_t>(highest), '0');
    // A throw made more than highest beats ago is down already, so the window starts there. For
    // 531 with highest 5 at beat 0, the throws at -3, -2 and -1 are 5, 3 and 1 and land at 2, 1
    // and 0, which gives 11100.
    for (int earlier = beat - highest; earlier < beat; ++earlier) {
        const int landing = earlier + (p[static_cast<std::size_t>(((earlier % n) + n) % n)] - '0');
        if (landing >= beat) due[static_cast<std::size_t>(landing - beat)] = '1';
    }
    return due;
}

// A pattern is accepted when no two throws land on the same beat modulo n and the weights average
// the ball count. 543 drops out at its second throw: 0 + 5 and 1 + 4 both leave 2 modulo 3.
std::optional<Judged> Judge(const std::string& p, int balls, int highest) {
    const int n = static_cast<int>(p.size());
    std::vector<bool> landing(p.size(), false);
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        const int at = (i + p[static_cast<std::size_t>(i)] - '0') % n;
        if (landing[static_cast<std::size_t>(at)]) return std::nullopt;
        landing[static_cast<std::size_t>(at)] = true;
        sum += p[static_cast<std::size_t>(i)] - '0';
    }
    if (sum != balls * n) return std::nullopt;
    // The sum check has to come first: with more balls than highest, highest - balls would turn
    // into a huge size, but throws that low cannot reach the sum, so that case has returned by
    // now.
    const std::string groundState = std::string(static_cast<std::size_t>(balls), '1') +
                                    std::string(static_cast<std::size_t>(highest - balls), '0');
    Judged judged;
    std::set<std::string> states;
    std::string bestGround, best;
    for (int i = 0; i < n; ++i) {
        const std::string state = DueAt(p, i, highest);
        states.insert(state);
        const std::string rotation = p.substr(static_cast<std::size_t>(i)) + p.substr(0, static_cast<std::size_t>(i));
        best = std::max(best, rotation);
        if (state == groundState) {
            judged.ground = true;
            bestGround = std::max(bestGround, rotation);
        }
    }
    // A state met twice splits the pattern into two shorter ones. 423 with three balls is in the
    // ground state before the 4 and again before the 3, so it has 2 states for 3 beats and is not
    // prime; 441 has 3.
    judged.prime = static_cast<int>(states.size()) == n;
    // The text has to be the same whichever rotation was judged, and it must be the one the
    // generator shows: the highest rotation that starts in the ground state, or the highest of all
    // for an excited pattern such as 504.
    judged.listed = judged.ground ? bestGround : best;
    return judged;
}

struct Brute {
    // Keyed by the text to show, so the rotations of one pattern collapse into one entry. ground
    // and excited split all between them; prime cuts across both.
    std::set<std::string> all, ground, excited, prime;
};

Brute BruteForce(int balls, int highest, int period) {
    Brute brute;
    std::string p(static_cast<std::size_t>(period), '0');
    // Counts through the sequences like an odometer with its lowest digit at the front, (highest +
    // 1) to the power of period of them: 32768 for highest 7 and period 5. The cost grows fast, so
    // new cases need small numbers.
    for (;;) {
        if (const std::optional<Judged> judged = Judge(p, balls, highest)) {
            brute.all.insert(judged->listed);
            (judged->ground ? brute.ground : brute.excited).insert(judged->listed);
            if (judged->prime) brute.prime.insert(judged->listed);
        }
        std::size_t digit = 0;
        while (digit < p.size() && p[digit] == '0' + highest) p[digit++] = '0';
        if (digit == p.size()) break;
        ++p[digit];
    }
    return brute;
}

std::set<std::string> AsSet(const std::vector<std::string>& listed) {
    const std::set<std::string> set(listed.begin(), listed.end());
    EXPECT_EQ(set.size(), listed.size()) << "a pattern listed twice";
    return set;
}

TEST(SiteswapGenerator, AgreesWithTheBruteForce) {
    const struct {
        int balls, highest, period;
    } cases[] = {{3, 5, 3}, {3, 5, 6}, {2, 4, 6}, {3, 7, 5}, {4, 7, 5}, {3, 6, 7}, {5, 9, 4}, {4, 9, 5}, {1, 3, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.balls) + " " + std::to_string(c.highest) + " " + std::to_string(c.period));
        const Brute brute = BruteForce(c.balls, c.highest, c.period);
        Query q = MakeQuery(c.balls, c.highest, c.period);
        EXPECT_EQ(AsSet(Listed(q)), brute.all);
        q.query.ground = GroundFilter::Ground;
        EXPECT_EQ(AsSet(Listed(q)), brute.ground);
        q.query.ground = GroundFilter::Excited;
        EXPECT_EQ(AsSet(Listed(q)), brute.excited);
        // One query is reused with its filters changed in turn, so ground goes back to Any before
        // primeOnly is set; otherwise the excited patterns alone would be held against
        // brute.prime.
        q.query.ground = GroundFilter::Any;
        q.query.primeOnly = true;
        EXPECT_EQ(AsSet(Listed(q)), brute.prime);
    }
}

TEST(SiteswapGenerator, ExcludeAndInclude) {
    const Brute brute = BruteForce(3, 7, 5);
    Query q = MakeQuery(3, 7, 5);
    q.query.excludedWeights = {0, 6};
    std::set<std::string> without06;
    for (const std::string& p : brute.all) {
        if (p.find_first_of("06") == std::string::npos) without06.insert(p);
    }
    EXPECT_EQ(AsSet(Listed(q)), without06);

    q.query.excludedWeights.clear();
    q.query.included = {"252"};  // in some rotation, across the end too
    std::set<std::string> with252;
    for (const std::string& p : brute.all) {
        // The doubled text shows what runs across the end: 52512 twice is 5251252512, which holds
        // 252 from its fifth character on, though 52512 alone does not.
        if ((p + p).find("252") != std::string::npos) with252.insert(p);
    }
    EXPECT_EQ(AsSet(Listed(q)), with252);
    EXPECT_TRUE(with252.contains("52512"));  // 252 only across the end
    // longer than the period: the pattern repeated holds it
    q = MakeQuery(3, 5, 4);
    q.query.included = {"5151515"};
    EXPECT_EQ(Listed(q), std::vector<std::string>{"5151"});
    // several: all of them
    q = MakeQuery(3, 7, 5);
    q.query.included = {"25", "7"};
    std::set<std::string> both;
    for (const std::string& p : brute.all) {
        if ((p + p).find("25") != std::string::npos && p.find('7') != std::string::npos) both.insert(p);
    }
    EXPECT_FALSE(both.empty());
    EXPECT_EQ(AsSet(Listed(q)), both);
}

TEST(SiteswapGenerator, OrderAndRotationsOfThreeFiveThree) {
    // Compared as a list, so the order counts: patterns through the ground state from high to low,
    // then the excited 504, although 504 is higher than 441.
    EXPECT_EQ(Listed(MakeQuery(3, 5, 3)), (std::vector<std::string>{"531", "522", "441", "423", "333", "504"}));
    Query prime = MakeQuery(3, 5, 3);
    prime.query.primeOnly = true;
    // 423 and 333 are gone because they come back to the ground state before their period is over.
    EXPECT_EQ(Listed(prime), (std::vector<std::string>{"531", "522", "441", "504"}));
}

TEST(SiteswapGenerator, EmptyQueriesAndStopping) {
    EXPECT_TRUE(Listed(MakeQuery(6, 5, 3)).empty());  // more balls than the highest throw
    EXPECT_EQ(Listed(MakeQuery(5, 5, 4)), std::vector<std::string>{"5555"});
    EXPECT_EQ(Listed(MakeQuery(0, 9, 3)), std::vector<std::string>{"000"});
    EXPECT_TRUE(Listed(MakeQuery(3, 5, 0)).empty());
    int seen = 0;
    // The callback answers false on its tenth call. The pattern that got the false still counts,
    // so the returned number equals the calls made.
    const std::uint64_t taken =
        GeneratePatterns(MakeQuery(5, 9, 8).query, 8, [&](const GeneratedPattern&) { return ++seen < 10; });
    EXPECT_EQ(taken, 10u);
    EXPECT_EQ(seen, 10);
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

// --- pairs and multiplexes: a brute force of its own -----------------------

// One throw of the brute force: its weight and the lane it lands in.
struct Thrown {
    int weight = 0;
    int to = 0;
    auto operator<=>(const Thrown&) const = default;
};
// What each lane throws at one throwing time.
using Moment = std::vector<std::vector<Thrown>>;

// What the brute force allows: squeeze and clusters permit something, trueMultiplex demands it.
// Two lanes go with slotBeats 2, since a pair is thrown every second beat and its weights are then
// even.
struct Kind {
    int lanes = 1;
    int slotBeats = 1;
    int most = 1;  // balls a lane throws at once
    bool squeeze = false, clusters = true, trueMultiplex = false;
};

// Every choice of at most `most` throws (a multiset) from `choices`.
void Multisets(const std::vector<Thrown>& choices, int most, std::size_t from, std::vector<Thrown>& now,
               std::vector<std::vector<Thrown>>& all) {
    // Stores the current choice before extending it, so the empty choice, a lane that throws
    // nothing, comes first. Recursing from k and not k + 1 lets a throw repeat: two choices a and
    // b with most 2 give the empty one, a, aa, ab, b and bb.
    all.push_back(now);
    if (static_cast<int>(now.size()) == most) return;
    for (std::size_t k = from; k < choices.size(); ++k) {
        now.push_back(choices[k]);
        Multisets(choices, most, k, now, all);
        now.pop_back();
    }
}

// The text of a moment: lane by lane, the higher throws first, x for a
// crossing in pairs, [..] for several.
std::string Written(const Moment& moment, int lanes) {
    // The text must match the generator's character for character, since patterns are compared as
    // strings. A lane without throws is written 0; lane 0 throwing a 4 and a crossing 2 while lane
    // 1 throws a crossing 2 gives ([42x],2x).
    std::string text = lanes == 2 ? "(" : "";
    for (int lane = 0; lane < lanes; ++lane) {
        std::vector<Thrown> throws = moment[static_cast<std::size_t>(lane)];
        // a crossing throw before a straight one of its weight
        std::sort(throws.begin(), throws.end(), [&](const Thrown& a, const Thrown& b) {
            return std::pair(a.weight, a.to != lane) > std::pair(b.weight, b.to != lane);
        });
        if (lane > 0) text += ",";
        if (throws.empty()) text += "0";
        if (throws.size() > 1) text += "[";
        for (const Thrown& t : throws) {
            text += WeightCharacter(t.weight);
            if (lanes == 2 && t.to != lane) text += "x";
        }
        if (throws.size() > 1) text += "]";
    }
    return text + (lanes == 2 ? ")" : "");
}

struct Verdict {
    bool valid = false, ground = false, prime = false;
};

// Valid when every lane catches at every throwing time as many balls as it
// throws; the states from the throws made before each throwing time.
Verdict JudgeMoments(const std::vector<Moment>& moments, const Kind& kind, int balls) {
    Verdict verdict;
    const int n = static_cast<int>(moments.size());
    const int L = kind.lanes;
    std::vector<int> caught(static_cast<std::size_t>(n * L), 0);
    // the first throw caught at each time and lane (not holds), for squeezes
    std::vector<std::tuple<int, int, int>> first(static_cast<std::size_t>(n * L), {-1, -1, -1});
    int sum = 0;
    bool squeeze = false, cluster = false, trueMultiplex = false;
    for (int i = 0; i < n; ++i) {
        for (int lane = 0; lane < L; ++lane) {
            const auto& throws = moments[static_cast<std::size_t>(i)][static_cast<std::size_t>(lane)];
            bool hold = false;
            for (std::size_t a = 0; a < throws.size(); ++a) {
                const Thrown& t = throws[a];
                sum += t.weight;
                // A weight counts beats, so dividing by slotBeats gives throwing times. In a
                // pattern of two pairs a 4 thrown at time 0 lands two times later, which wraps
                // back to time 0.
                const int at = ((i + t.weight / kind.slotBeats) % n) * L + t.to;
                ++caught[static_cast<std::size_t>(at)];
                const bool isHold = t.weight == 2 && t.to == lane;
                hold = hold || isHold;
                for (std::size_t b = a + 1; b < throws.size(); ++b) cluster = cluster || throws[b] == t;
                // A held 2 stays in the hand, so it is kept out of the catches that could make a
                // squeeze.
                if (isHold) continue;
                auto& seen = first[static_cast<std::size_t>(at)];
                const std::tuple<int, int, int> from{i, lane, t.weight};
                // Equal time, lane and weight means a cluster arriving together, which is no
                // squeeze; any other throw meeting it at this time and lane makes one.
                if (std::get<0>(seen) == -1) seen = from;
                else if (seen != from) squeeze = true;
            }
            // One hand throwing two or more balls with no hold among them is enough for the whole
            // pattern, so with one lane [43] counts and [42] does not.
            trueMultiplex = trueMultiplex || (throws.size() >= 2 && !hold);
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int lane = 0; lane < L; ++lane) {
            if (caught[static_cast<std::size_t>(i * L + lane)] !=
                static_cast<int>(moments[static_cast<std::size_t>(i)][static_cast<std::size_t>(lane)].size()))
                return verdict;
        }
    }
    // The weights add up to balls times the beats of the pattern: (4,2x)(2x,4) gives 12 = 3 x 2 x
    // 2.
    if (sum != balls * n * kind.slotBeats) return verdict;
    if ((squeeze && !kind.squeeze) || (cluster && !kind.clusters) || (kind.trueMultiplex && !trueMultiplex))
        return verdict;
    verdict.valid = true;
    // the state before time i: for each earlier throw still in the air, where it lands
    int highest = 0;
    for (const Moment& m : moments) {
        for (const auto& lane : m) {
            for (const Thrown& t : lane) highest = std::max(highest, t.weight / kind.slotBeats);
        }
    }
    std::set<std::vector<int>> states;
    // A state has one counter per coming throwing time and lane, so three balls in pairs start as
    // 1 1, then 1 0. The extra room for balls keeps the loop below inside the vector when highest
    // * L is smaller than balls.
    std::vector<int> ground(static_cast<std::size_t>(std::max(highest, 1) * L + balls), 0);
    for (int b = 0; b < balls; ++b) ground[static_cast<std::size_t>(b)] = 1;
    for (int i = 0; i < n; ++i) {
        std::vector<int> state(ground.size(), 0);
        // back may exceed n; j then wraps, and the same moment is counted again as an earlier
        // repetition of the pattern whose high throws are still up.
        for (int back = 1; back <= highest; ++back) {
            const int j = ((i - back) % n + n) % n;
            for (const auto& lane : moments[static_cast<std::size_t>(j)]) {
                for (const Thrown& t : lane) {
                    const int ahead = t.weight / kind.slotBeats - back;
                    if (ahead >= 0) ++state[static_cast<std::size_t>(ahead * L + t.to)];
                }
            }
        }
        verdict.ground = verdict.ground || state == ground;
        states.insert(state);
    }
    verdict.prime = static_cast<int>(states.size()) == n;
    return verdict;
}

struct BruteSets {
    std::set<std::string> all, ground, prime;
};

// Every sequence of moments of `steps` throwing times; each pattern once, as
// its lowest rotation's text.
BruteSets BruteMoments(const Kind& kind, int balls, int highest, int steps) {
    std::vector<std::vector<std::vector<Thrown>>> perLane(static_cast<std::size_t>(kind.lanes));
    for (int lane = 0; lane < kind.lanes; ++lane) {
        std::vector<Thrown> choices;
        // Weight 0 is left out because the empty choice already stands for it, and steps of
        // slotBeats leave out odd weights in pairs. Highest 4 in pairs gives 2 weights x 2 lanes,
        // 4 throws to choose from.
        for (int w = kind.slotBeats; w <= highest; w += kind.slotBeats) {
            for (int to = 0; to < kind.lanes; ++to) choices.push_back(Thrown{w, to});
        }
        std::vector<Thrown> now;
        Multisets(choices, kind.most, 0, now, perLane[static_cast<std::size_t>(lane)]);
    }
    // The product over the lanes needs one empty moment to grow from; an empty list would stay
    // empty. With single throws up to 4 in pairs, 5 choices a lane make 25 moments.
    std::vector<Moment> momentChoices{Moment{}};
    for (int lane = 0; lane < kind.lanes; ++lane) {
        std::vector<Moment> next;
        for (const Moment& m : momentChoices) {
            for (const auto& c : perLane[static_cast<std::size_t>(lane)]) {
                Moment more = m;
                more.push_back(c);
                next.push_back(more);
            }
        }
        momentChoices = next;
    }
    BruteSets sets;
    std::vector<std::size_t> pick(static_cast<std::size_t>(steps), 0);
    for (;;) {
        std::vector<Moment> moments;
        for (const std::size_t k : pick) moments.push_back(momentChoices[k]);
        const Verdict verdict = JudgeMoments(moments, kind, balls);
        if (verdict.valid) {
            std::vector<std::string> texts;
            for (const Moment& m : moments) texts.push_back(Written(m, kind.lanes));
            // The rotations of a valid pattern turn up as sequences of their own and are given the
            // same lowest text, so the sets keep one entry for them.
            std::string lowest;
            for (int r = 0; r < steps; ++r) {
                std::string rotated;
                for (int i = 0; i < steps; ++i) rotated += texts[static_cast<std::size_t>((r + i) % steps)];
                if (r == 0 || rotated < lowest) lowest = rotated;
            }
            sets.all.insert(lowest);
            if (verdict.ground) sets.ground.insert(lowest);
            if (verdict.prime) sets.prime.insert(lowest);
        }
        std::size_t digit = 0;
        while (digit < pick.size() && pick[digit] + 1 == momentChoices.size()) pick[digit++] = 0;
        if (digit == pick.size()) break;
        ++pick[digit];
    }
    return sets;
}

// The generator's listing, each pattern as its lowest rotation's text (the
// brute force's rule), checked to come once.
std::set<std::string> LowestRotations(const GeneratorQuery& query, int beats) {
    std::set<std::string> lowest;
    std::uint64_t count = 0;
    GeneratePatterns(query, beats, [&](const GeneratedPattern& pattern) {
        // The generator picks its own rotation to show, so its texts are turned to the lowest one
        // before they are compared. The turning goes piece by piece, so a pair or a bracket is not
        // cut apart.
        const std::size_t n = pattern.written.size();
        std::string best;
        for (std::size_t r = 0; r < n; ++r) {
            std::string rotated;
            for (std::size_t i = 0; i < n; ++i) rotated += pattern.written[(r + i) % n];
            if (r == 0 || rotated < best) best = rotated;
        }
        lowest.insert(best);
        ++count;
        return true;
    });
    EXPECT_EQ(count, lowest.size()) << "a pattern listed twice";
    return lowest;
}

TEST(PatternGenerator, PairsAndMultiplexesAgreeWithTheBruteForce) {
    const struct {
        Kind kind;
        int balls, highest, steps;
    } cases[] = {
        {{2, 2, 1}, 3, 4, 1}, {{2, 2, 1}, 3, 4, 2}, {{2, 2, 1}, 4, 6, 2}, {{2, 2, 1}, 2, 6, 3}, {{2, 2, 1}, 3, 6, 3},
        {{2, 2, 1}, 5, 8, 2}, {{1, 1, 2}, 3, 3, 2}, {{1, 1, 2}, 3, 4, 3}, {{1, 1, 2}, 4, 5, 3},
        {{1, 1, 2, true}, 3, 4, 3}, {{1, 1, 2, false, false}, 3, 4, 3}, {{1, 1, 2, false, true, true}, 5, 5, 3},
        {{1, 1, 3}, 4, 4, 3}, {{2, 2, 2}, 3, 4, 2}, {{2, 2, 2}, 4, 4, 2}, {{2, 2, 2, true}, 3, 4, 2},
        {{2, 2, 2, false, false, true}, 4, 6, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("lanes " + std::to_string(c.kind.lanes) + " most " + std::to_string(c.kind.most) + " squeeze " +
                     std::to_string(c.kind.squeeze) + " clusters " + std::to_string(c.kind.clusters) + " true " +
                     std::to_string(c.kind.trueMultiplex) + ": " + std::to_string(c.balls) + " " +
                     std::to_string(c.highest) + " " + std::to_string(c.steps));
        const BruteSets brute = BruteMoments(c.kind, c.balls, c.highest, c.steps);
        GeneratorQuery query;
        query.balls = c.balls;
        query.highestThrow = c.highest;
        query.timing = c.kind.lanes == 2 ? Timing::Pairs : Timing::OneHandAfterTheOther;
        query.multiplex = c.kind.most;
        query.squeezeCatches = c.kind.squeeze;
        query.clusteredThrows = c.kind.clusters;
        query.trueMultiplexOnly = c.kind.trueMultiplex;
        const int beats = c.steps * c.kind.slotBeats;
        EXPECT_FALSE(brute.all.empty());
        EXPECT_EQ(LowestRotations(query, beats), brute.all);
        query.ground = GroundFilter::Ground;
        EXPECT_EQ(LowestRotations(query, beats), brute.ground);
        query.ground = GroundFilter::Any;
        query.primeOnly = true;
        EXPECT_EQ(LowestRotations(query, beats), brute.prime);
    }
}

// Juggling Lab's generator (0.6.2) on full listings (-f), and where said
// without -f (no composites: a walk that passes its lowest state once).
TEST(PatternGenerator, JugglingLabsCounts) {
    struct Case {
        int balls, highest, beats;
        Timing timing;
        int most;
        bool squeeze, clusters, trueMultiplex, composites;
        GroundFilter ground;
        bool prime;
        std::uint64_t count;
    };
    constexpr Timing A = Timing::OneHandAfterTheOther, S = Timing::Pairs;
    constexpr GroundFilter any = GroundFilter::Any, ground = GroundFilter::Ground;
    // Rows that differ in one switch show its effect: for 3 balls, highest 4 and 3 beats with two
    // balls a hand, the count is 17, rises to 29 with squeeze catches and falls to 10 without
    // clustered throws.
    const Case cases[] = {
        {3, 4, 2, S, 1, false, true, false, true, any, false, 4},
        {3, 4, 4, S, 1, false, true, false, true, any, false, 14},
        {3, 4, 4, S, 1, false, true, false, false, any, false, 8},
        {4, 6, 2, S, 1, false, true, false, true, any, false, 6},
        {4, 6, 4, S, 1, false, true, false, true, any, false, 41},
        {4, 6, 6, S, 1, false, true, false, false, ground, false, 132},
        {4, 6, 6, S, 1, false, true, false, true, ground, false, 176},
        {5, 8, 4, S, 1, false, true, false, true, any, false, 88},
        {6, 8, 4, S, 1, false, true, false, true, any, true, 44},
        {3, 3, 2, A, 2, false, true, false, true, any, false, 5},
        {3, 4, 3, A, 2, false, true, false, true, any, false, 17},
        {3, 4, 3, A, 2, true, true, false, true, any, false, 29},
        {3, 4, 3, A, 2, false, false, false, true, any, false, 10},
        {4, 5, 4, A, 2, false, true, false, true, any, false, 120},
        {5, 5, 3, A, 2, false, true, false, true, any, false, 23},
        {5, 5, 3, A, 2, false, true, true, true, any, false, 16},
        {5, 5, 3, A, 2, false, false, true, true, any, false, 5},
        {4, 5, 4, A, 3, false, true, false, true, any, false, 257},
        {5, 6, 4, A, 2, false, true, false, false, ground, false, 21},
        {5, 6, 4, A, 2, false, true, true, false, ground, false, 14},
        {5, 6, 4, A, 2, false, true, false, true, ground, false, 28},
        {7, 10, 8, A, 1, false, true, false, true, any, false, 5489},
        {5, 11, 5, A, 1, false, true, false, true, any, false, 465},
    };
    for (const Case& c : cases) {
        GeneratorQuery query;
        query.balls = c.balls;
        query.highestThrow = c.highest;
        query.timing = c.timing;
        query.multiplex = c.most;
        query.squeezeCatches = c.squeeze;
        query.clusteredThrows = c.clusters;
        query.trueMultiplexOnly = c.trueMultiplex;
        query.composites = c.composites;
        query.ground = c.ground;
        query.primeOnly = c.prime;
        EXPECT_EQ(GeneratePatterns(query, c.beats, [](const GeneratedPattern&) { return true; }), c.count)
            << c.balls << " " << c.highest << " " << c.beats << (c.timing == S ? " sync" : "") << " m" << c.most;
    }
}

// Closed walks of the multiplex state graph, two balls a lane at most, one
// hand after the other: the model's steps and states, counted by length.
TEST(PatternGenerator, ClosedWalksOfTheMultiplexStates) {
    const auto walks = [](const PatternState& from, int length) {
        std::uint64_t count = 0;
        std::function<void(const PatternState&, int)> go = [&](const PatternState& at, int left) {
            if (left == 0) {
                count += at == from;
                return;
            }
            for (const Step& step : StepsFrom(at, 1, 2 * length + 4)) {
                // At most two balls may come down in a lane at once; a step that breaks this gives
                // no next state and its branch ends here.
                if (const std::optional<PatternState> next = StateAfter(at, step, 1, 2)) go(*next, left - 1);
            }
        };
        go(from, length);
        return count;
    };
    const PatternState oneEach{1, 1, {1, 1}};
    const PatternState twoThenOne{1, 1, {2, 1}};
    // Walks are counted from a fixed state, so rotations are not merged and a walk may pass its
    // start on the way. From oneEach there is one closed walk of length 1, the repeated 2, and 3
    // of length 2: 22, 31 and 1[21].
    const std::uint64_t fromOneEach[] = {1, 3, 11, 40, 145, 525};
    const std::uint64_t fromTwoThenOne[] = {1, 4, 22, 124, 706, 4036};
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(walks(oneEach, n), fromOneEach[n - 1]) << n;
        EXPECT_EQ(walks(twoThenOne, n), fromTwoThenOne[n - 1]) << n;
    }
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

TEST(PatternGenerator, ThrowsAboveNineAndNoneOfThirtyThree) {
    // the brute force's throws are characters counted from '0': beyond 9 too
    for (const auto& [balls, highest, period] : {std::tuple{3, 11, 3}, {5, 11, 2}, {4, 12, 3}, {6, 15, 2}}) {
        SCOPED_TRACE(std::to_string(balls) + " " + std::to_string(highest) + " " + std::to_string(period));
        // Sizes are compared and not texts, because the brute force writes 10 as the character
        // after 9 and the generator writes a.
        EXPECT_EQ(Listed(MakeQuery(balls, highest, period)).size(), BruteForce(balls, highest, period).all.size());
    }
    const std::vector<std::string> withLetters = Listed(MakeQuery(5, 11, 2));
    EXPECT_NE(std::find(withLetters.begin(), withLetters.end(), "a0"), withLetters.end());
    const std::vector<std::string> six = Listed(MakeQuery(6, 15, 2));
    EXPECT_NE(std::find(six.begin(), six.end(), "b1"), six.end()) << "11 is b";
    // one ball thrown once a period: 33 has no character (x crosses), 34 is y
    Query only = MakeQuery(1, 35, 33);
    // Barring the other weights leaves 0, 33 and 34. One ball over 33 beats needs weights adding
    // up to 33, so a single 33, which cannot be written, and the list is empty; over 34 beats the
    // 34 fits and is shown as y.
    for (int weight = 1; weight <= 35; ++weight) {
        if (weight != 33 && weight != 34) only.query.excludedWeights.push_back(weight);
    }
    EXPECT_TRUE(Listed(only).empty());
    only.period = 34;
    EXPECT_EQ(Listed(only), std::vector<std::string>{"y" + std::string(33, '0')});
}

// The pattern's steps from the state before its first step.
std::optional<PatternState> Walked(PatternState state, const std::vector<Step>& steps, int slotBeats, int most) {
    // Gives nothing as soon as a step cannot be made from the state reached; otherwise the state
    // after the last step, which for a repeating pattern equals the one passed in.
    for (const Step& step : steps) {
        const std::optional<PatternState> next = StateAfter(state, step, slotBeats, most);
        if (!next) return std::nullopt;
        state = *next;
    }
    return state;
}

TEST(PatternGenerator, WaysInAndOutAreTheShortestFromAndToTheGroundState) {
    const struct {
        int balls, highest, beats;
        Timing timing;
        int most;
    } cases[] = {{3, 5, 3, Timing::OneHandAfterTheOther, 1}, {5, 9, 5, Timing::OneHandAfterTheOther, 1},
                 {4, 6, 4, Timing::Pairs, 1}, {3, 4, 3, Timing::OneHandAfterTheOther, 2},
                 {4, 6, 4, Timing::Pairs, 2}};
    for (const auto& c : cases) {
        GeneratorQuery query;
        query.balls = c.balls;
        query.highestThrow = c.highest;
        query.timing = c.timing;
        query.multiplex = c.most;
        query.waysInAndOut = true;
        PatternGenerator generator(query);
        const int lanes = c.timing == Timing::Pairs ? 2 : 1;
        const int slotBeats = lanes;
        const PatternState ground = GroundState(lanes, c.balls);
        int excited = 0;
        std::size_t widest = 0;
        generator.Generate(c.beats, [&](const GeneratedPattern& pattern) {
            std::vector<Step> steps;
            for (const Step* step : pattern.steps) steps.push_back(*step);
            // The pattern is rebuilt from its steps and its start state worked out from that, so
            // the generator's own idea of ground or excited is checked against a second
            // calculation.
            const JugglingPattern juggled = PatternOfSteps(steps, lanes);
            const PatternState start = StateBeforeFirst(juggled);
            EXPECT_EQ(pattern.excited, !IsGroundPattern(juggled)) << StepsText(steps, lanes);
            EXPECT_EQ(Walked(start, steps, slotBeats, c.most), start) << StepsText(steps, lanes);
            if (!pattern.excited) {
                EXPECT_TRUE(pattern.wayIn.empty() && pattern.wayOut.empty());
                EXPECT_EQ(start, ground) << "a ground pattern is shown from the ground state";
                return true;
            }
            ++excited;
            widest = std::max(widest, pattern.wayIn.size());
            // Searched under the same highest throw and hand limit as the generator, since a
            // higher throw could make a shorter way.
            const auto in = ShortestTransition(ground, start, slotBeats, c.highest, c.most);
            const auto out = ShortestTransition(start, ground, slotBeats, c.highest, c.most);
            EXPECT_TRUE(in && out);
            // An EXPECT does not stop the callback, and an ASSERT cannot be used where a value is
            // returned, so the test is repeated before the two are dereferenced.
            if (in && out) {
                // the same as the shortest transitions give, tie for tie
                EXPECT_EQ(pattern.wayIn, StepsText(*in, lanes));
                EXPECT_EQ(pattern.wayOut, StepsText(*out, lanes));
            }
            return true;
        });
        EXPECT_GT(excited, 0);
        EXPECT_LE(widest, generator.WidestWayIn());
    }
}

TEST(PatternGenerator, TooManyStatesAreToldNotWalked) {
    GeneratorQuery query;
    query.balls = 10;
    query.highestThrow = 35;
    PatternGenerator generator(query);
    // 10 balls due within 35 beats can stand in C(35, 10) = 183579396 ways. The generator reports
    // this, holds no states, and Generate returns 0.
    ASSERT_TRUE(generator.TooManyStates().has_value());
    EXPECT_EQ(generator.StateCount(), 0u);
    EXPECT_EQ(generator.Generate(3, [](const GeneratedPattern&) { return true; }), 0u);
    query.balls = 3;  // C(35, 3) = 6545
    PatternGenerator small(query);
    EXPECT_FALSE(small.TooManyStates().has_value());
    EXPECT_EQ(small.StateCount(), 6545u);
}

}  // namespace
}  // namespace kivo
