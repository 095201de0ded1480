// The generator against known counts and against a brute force written here
// that tries every sequence of throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pattern/siteswap_generator.hpp"

namespace kivo {
namespace {

// Runs the generator and collects each pattern as text, in the order of the callbacks, which the
// order test relies on. The returned count must equal the number of callbacks.
std::vector<std::string> Listed(const GeneratorQuery& query) {
    std::vector<std::string> listed;
    const std::uint64_t count = GenerateSiteswaps(query, [&](std::span<const int> throws) {
        std::string text;
        // One character per throw, which holds for heights 0 to 9 only; a query with a higher
        // throw would need another spelling.
        for (const int height : throws) text += static_cast<char>('0' + height);
        listed.push_back(text);
        // True asks for the next pattern; false would end the listing early.
        return true;
    });
    EXPECT_EQ(count, listed.size());
    return listed;
}

// Sets only the three sizes. The filters keep their defaults until a test changes them.
GeneratorQuery Query(int balls, int highest, int period) {
    GeneratorQuery query;
    query.balls = balls;
    query.highestThrow = highest;
    query.period = period;
    return query;
}

// --- the known counts, with no limit on the throws' height ---------------

std::int64_t Power(std::int64_t base, int exponent) {
    std::int64_t value = 1;
    while (exponent-- > 0) value *= base;
    return value;
}

// Counts the numbers from 1 to n that share no factor with n: for 6 these are 1 and 5, so 2. For n
// = 1 the result is 1.
std::int64_t Totient(int n) {
    int count = 0;
    for (int k = 1; k <= n; ++k) count += std::gcd(k, n) == 1;
    return count;
}

// Takes each prime factor out once and flips the sign. A factor that still divides afterwards is
// squared, and the result is 0: 12 becomes 6, which 2 still divides. For 6 the sign flips twice
// and gives 1. Composite p cannot divide, as their primes are already gone.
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

// Counts each pattern once for all its rotations, by averaging over the n rotations how many
// sequences each leaves unchanged. For 3 balls and 3 throws: 2 * 1 for d = 1 plus 1 * 37 for d = 3
// is 39, and 39 / 3 = 13.
std::int64_t MergedByRotation(int b, int n) {
    std::int64_t sum = 0;
    for (int d = 1; d <= n; ++d) {
        if (n % d == 0) sum += Totient(n / d) * Sequences(b, d);
    }
    return sum / n;
}

// Leaves out sequences that repeat a shorter one, then divides by n because each remaining pattern
// has n different rotations. For 2 balls and 4 throws: 65 for d = 4, minus 5 for d = 2, nothing
// for d = 1, so 60 / 4 = 15.
std::int64_t OfExactPeriod(int b, int n) {
    std::int64_t sum = 0;
    for (int d = 1; d <= n; ++d) {
        if (n % d == 0) sum += Moebius(n / d) * Sequences(b, d);
    }
    return sum / n;
}

// A pattern repeats a shorter one exactly when turning it by a proper divisor of its length gives
// the same text, as 531531 does when turned by 3.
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
    // 4 to the third less 3 to the third: 64 - 27.
    EXPECT_EQ(Sequences(3, 3), 37);
}

TEST(SiteswapGenerator, CountsAgreeWithTheFormulas) {
    // b x n <= 9: no throw of b balls in n beats can be higher than 9
    for (int balls = 0; balls <= 9; ++balls) {
        for (int period = 1; period <= 9 && balls * period <= 9; ++period) {
            SCOPED_TRACE(std::to_string(balls) + " balls, period " + std::to_string(period));
            const std::vector<std::string> listed = Listed(Query(balls, 9, period));
            EXPECT_EQ(static_cast<std::int64_t>(listed.size()), MergedByRotation(balls, period));
            const auto exact = std::count_if(listed.begin(), listed.end(),
                                             [](const std::string& p) { return !RepeatsAShorterOne(p); });
            EXPECT_EQ(exact, OfExactPeriod(balls, period));
            // The right total could still hide one pattern listed twice and another left out.
            EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());
        }
    }
}

// --- the brute force: every sequence of throws ---------------------------

struct Judged {
    std::string listed;  // the rotation to show
    bool ground = false;
    // No landing state comes up twice within one period.
    bool prime = false;
};

// The balls due at each beat from `beat` on, from the throws of the beats
// before it in the endlessly repeated pattern, as a string of 0s and 1s.
std::string DueAt(const std::string& p, int beat, int highest) {
    const int n = static_cast<int>(p.size());
    std::string due(static_cast<std::size_t>(highest), '0');
    // A throw made more than highest beats ago has already landed, so this window is enough.
    for (int earlier = beat - highest; earlier < beat; ++earlier) {
        // earlier can be negative, and % would then give a negative index; adding n brings it back
        // into the pattern.
        const int landing = earlier + (p[static_cast<std::size_t>(((earlier % n) + n) % n)] - '0');
        if (landing >= beat) due[static_cast<std::size_t>(landing - beat)] = '1';
    }
    return due;
}

// Gives nothing for sequences in which two balls land together or whose average is not the ball
// count. The others are judged by the state before each rotation.
std::optional<Judged> Judge(const std::string& p, int balls, int highest) {
    const int n = static_cast<int>(p.size());
    std::vector<bool> landing(p.size(), false);
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        const int at = (i + p[static_cast<std::size_t>(i)] - '0') % n;
        // Landing beats are compared modulo the period: in 543 the 5 and the 4 both come to 2, so
        // it is refused.
        if (landing[static_cast<std::size_t>(at)]) return std::nullopt;
        landing[static_cast<std::size_t>(at)] = true;
        sum += p[static_cast<std::size_t>(i)] - '0';
    }
    if (sum != balls * n) return std::nullopt;
    // Safe from a negative length only after the sum check: no digit exceeds highest, so neither
    // does their average, balls.
    const std::string groundState = std::string(static_cast<std::size_t>(balls), '1') +
                                    std::string(static_cast<std::size_t>(highest - balls), '0');
    Judged judged;
    std::set<std::string> states;
    std::string bestGround, best;
    for (int i = 0; i < n; ++i) {
        const std::string state = DueAt(p, i, highest);
        states.insert(state);
        const std::string rotation = p.substr(static_cast<std::size_t>(i)) + p.substr(0, static_cast<std::size_t>(i));
        // Rotations have equal length, so comparing text compares the throws from the left.
        best = std::max(best, rotation);
        if (state == groundState) {
            judged.ground = true;
            bestGround = std::max(bestGround, rotation);
        }
    }
    judged.prime = static_cast<int>(states.size()) == n;
    // A rotation that starts from the ground state takes precedence over a higher one that does
    // not: 423 and 342 both do, and 423 is shown.
    judged.listed = judged.ground ? bestGround : best;
    return judged;
}

// ground and excited divide all between them; prime cuts across both.
struct Brute {
    std::set<std::string> all, ground, excited, prime;
};

// Counts through all sequences like an odometer. Every rotation of a pattern turns up, but all are
// judged to the same listed text, so the sets keep one.
Brute BruteForce(int balls, int highest, int period) {
    Brute brute;
    std::string p(static_cast<std::size_t>(period), '0');
    for (;;) {
        if (const std::optional<Judged> judged = Judge(p, balls, highest)) {
            brute.all.insert(judged->listed);
            (judged->ground ? brute.ground : brute.excited).insert(judged->listed);
            if (judged->prime) brute.prime.insert(judged->listed);
        }
        // Digits at the highest throw fall back to 0 and carry to the right: with highest 5, 550
        // is followed by 001. When every digit has fallen back, all sequences have been tried.
        std::size_t digit = 0;
        while (digit < p.size() && p[digit] == '0' + highest) p[digit++] = '0';
        if (digit == p.size()) break;
        ++p[digit];
    }
    return brute;
}

// Turning a list into a set would silently drop duplicates, so the sizes are compared first.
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
        GeneratorQuery query = Query(c.balls, c.highest, c.period);
        EXPECT_EQ(AsSet(Listed(query)), brute.all);
        query.ground = GroundFilter::Ground;
        EXPECT_EQ(AsSet(Listed(query)), brute.ground);
        query.ground = GroundFilter::Excited;
        EXPECT_EQ(AsSet(Listed(query)), brute.excited);
        // The query is reused, so the excited filter has to be lifted or only excited prime
        // patterns would be listed.
        query.ground = GroundFilter::Any;
        query.primeOnly = true;
        EXPECT_EQ(AsSet(Listed(query)), brute.prime);
    }
}

TEST(SiteswapGenerator, ExcludeAndInclude) {
    const Brute brute = BruteForce(3, 7, 5);
    GeneratorQuery query = Query(3, 7, 5);
    // Bit h excludes the throw of height h, here 0 and 6.
    query.excluded = 1u << 0 | 1u << 6;
    std::set<std::string> without06;
    for (const std::string& p : brute.all) {
        if (p.find_first_of("06") == std::string::npos) without06.insert(p);
    }
    EXPECT_EQ(AsSet(Listed(query)), without06);

    query.excluded = 0;
    query.included = {2, 5, 2};  // in some rotation, across the end too
    std::set<std::string> with252;
    for (const std::string& p : brute.all) {
        // Doubling the text makes a run across the end visible.
        if ((p + p).find("252") != std::string::npos) with252.insert(p);
    }
    EXPECT_EQ(AsSet(Listed(query)), with252);
    EXPECT_TRUE(with252.contains("52512"));  // 252 only across the end
    query.included = {1, 5, 1, 5, 1, 5};  // longer than the period
    EXPECT_TRUE(Listed(query).empty());
}

TEST(SiteswapGenerator, OrderAndRotationsOfThreeFiveThree) {
    // Patterns from the ground state come first, from high to low; 504 is excited and follows them
    // although it reads higher than 441.
    EXPECT_EQ(Listed(Query(3, 5, 3)), (std::vector<std::string>{"531", "522", "441", "423", "333", "504"}));
    GeneratorQuery prime = Query(3, 5, 3);
    prime.primeOnly = true;
    EXPECT_EQ(Listed(prime), (std::vector<std::string>{"531", "522", "441", "504"}));
}

TEST(SiteswapGenerator, EmptyQueriesAndStopping) {
    EXPECT_TRUE(Listed(Query(6, 5, 3)).empty());  // more balls than the highest throw
    // With the average equal to the highest throw, every throw has to be that height.
    EXPECT_EQ(Listed(Query(5, 5, 4)), std::vector<std::string>{"5555"});
    EXPECT_EQ(Listed(Query(0, 9, 3)), std::vector<std::string>{"000"});
    EXPECT_TRUE(Listed(Query(3, 5, 0)).empty());
    int seen = 0;
    // The callback refuses to go on at the tenth pattern, and that pattern still counts, so both
    // numbers are 10.
    const std::uint64_t taken = GenerateSiteswaps(Query(5, 9, 8), [&](std::span<const int>) { return ++seen < 10; });
    EXPECT_EQ(taken, 10u);
    EXPECT_EQ(seen, 10);
}

}  // namespace
}  // namespace kivo
