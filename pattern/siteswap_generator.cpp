#include "pattern/siteswap_generator.hpp"

#include <algorithm>
#include <bit>
#include <deque>
#include <limits>
#include <unordered_map>

namespace kivo {

namespace {

constexpr int kFar = std::numeric_limits<int>::max();

struct Edge {
    int height;
    int next;  // index of the state the throw leads to
};

// The states of `balls` balls that no throw above `highestThrow` made: all
// sets of `balls` bits below bit `highestThrow`, in increasing order, so
// the ground state is the first; each with its throws, the highest first.
struct StateGraph {
    std::vector<LandingState> states;
    std::vector<std::vector<Edge>> edges;
    std::vector<std::vector<int>> comingIn;  // the states with a throw into each
};

StateGraph BuildGraph(const GeneratorQuery& query) {
    StateGraph graph;
    const int balls = query.balls;
    const int height = query.highestThrow;
    if (balls < 0 || height < 0 || balls > height || height >= 63) return graph;
    const LandingState below = LandingState{1} << height;
    // the sets of `balls` bits in increasing order, each from the one before
    for (LandingState state = GroundState(balls); state < below;) {
        graph.states.push_back(state);
        if (state == 0) break;
        const LandingState lowest = state & (~state + 1);
        const LandingState carried = state + lowest;
        state = (((carried ^ state) >> 2) / lowest) | carried;
    }
    std::unordered_map<LandingState, int> index;
    for (std::size_t i = 0; i < graph.states.size(); ++i) index.emplace(graph.states[i], static_cast<int>(i));
    graph.edges.resize(graph.states.size());
    graph.comingIn.resize(graph.states.size());
    for (std::size_t i = 0; i < graph.states.size(); ++i) {
        for (int throwHeight = height; throwHeight >= 0; --throwHeight) {
            if (throwHeight < 32 && (query.excluded >> throwHeight & 1) != 0) continue;
            const std::optional<LandingState> next = ThrowFrom(graph.states[i], throwHeight);
            if (!next) continue;
            const int to = index.at(*next);
            graph.edges[i].push_back(Edge{throwHeight, to});
            graph.comingIn[static_cast<std::size_t>(to)].push_back(static_cast<int>(i));
        }
    }
    return graph;
}

// The fewest throws from each state back to `start`, through states from
// `start` on only.
std::vector<int> StepsBack(const StateGraph& graph, int start) {
    std::vector<int> steps(graph.states.size(), kFar);
    steps[static_cast<std::size_t>(start)] = 0;
    std::deque<int> queue{start};
    while (!queue.empty()) {
        const int at = queue.front();
        queue.pop_front();
        for (const int from : graph.comingIn[static_cast<std::size_t>(at)]) {
            if (from < start || steps[static_cast<std::size_t>(from)] != kFar) continue;
            steps[static_cast<std::size_t>(from)] = steps[static_cast<std::size_t>(at)] + 1;
            queue.push_back(from);
        }
    }
    return steps;
}

bool HoldsRun(std::span<const int> throws, std::span<const int> run) {
    const std::size_t period = throws.size();
    if (run.empty()) return true;
    if (run.size() > period) return false;
    for (std::size_t first = 0; first < period; ++first) {
        std::size_t k = 0;
        while (k < run.size() && throws[(first + k) % period] == run[k]) ++k;
        if (k == run.size()) return true;
    }
    return false;
}

// Rotation `a` of `throws` above rotation `b`.
bool RotationAbove(std::span<const int> throws, std::size_t a, std::size_t b) {
    const std::size_t period = throws.size();
    for (std::size_t i = 0; i < period; ++i) {
        const int x = throws[(a + i) % period];
        const int y = throws[(b + i) % period];
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace

std::uint64_t GenerateSiteswaps(const GeneratorQuery& query, const std::function<bool(std::span<const int>)>& take) {
    if (query.period < 1) return 0;
    const StateGraph graph = BuildGraph(query);
    const int stateCount = static_cast<int>(graph.states.size());
    const std::size_t period = static_cast<std::size_t>(query.period);

    std::vector<int> throws(period);
    std::vector<int> walk(period + 1);        // the state index before each throw
    std::vector<std::size_t> tried(period);   // the next edge to try at each depth
    std::vector<bool> visited(graph.states.size(), false);
    std::vector<int> shown(period);
    std::uint64_t taken = 0;

    int firstStart = query.ground == GroundFilter::Excited ? 1 : 0;
    int lastStart = query.ground == GroundFilter::Ground ? std::min(1, stateCount) : stateCount;
    for (int start = firstStart; start < lastStart; ++start) {
        const std::vector<int> steps = StepsBack(graph, start);
        // every pattern is found from the lowest state it passes; one that
        // passes it more than once is taken from its highest such rotation
        walk[0] = start;
        tried[0] = 0;
        visited[static_cast<std::size_t>(start)] = true;
        std::size_t depth = 0;
        for (;;) {
            const std::vector<Edge>& out = graph.edges[static_cast<std::size_t>(walk[depth])];
            bool deeper = false;
            while (tried[depth] < out.size()) {
                const Edge edge = out[tried[depth]++];
                if (edge.next < start) continue;
                const std::size_t left = period - depth - 1;  // throws after this one
                if (left == 0) {
                    if (edge.next != start) continue;
                    throws[depth] = edge.height;
                    bool listed = true;
                    for (std::size_t at = 1; at < period && listed && !query.primeOnly; ++at) {
                        if (walk[at] == start && RotationAbove(throws, at, 0)) listed = false;
                    }
                    if (!listed || !HoldsRun(throws, query.included)) continue;
                    std::span<const int> pattern = throws;
                    if (start != 0) {
                        // excited: shown from its highest rotation
                        std::size_t best = 0;
                        for (std::size_t at = 1; at < period; ++at) {
                            if (RotationAbove(throws, at, best)) best = at;
                        }
                        for (std::size_t i = 0; i < period; ++i) shown[i] = throws[(best + i) % period];
                        pattern = shown;
                    }
                    ++taken;
                    if (!take(pattern)) return taken;
                    continue;
                }
                if (steps[static_cast<std::size_t>(edge.next)] > static_cast<int>(left)) continue;
                if (query.primeOnly) {
                    // the throws after this one but the last each need a state not yet passed
                    const long unpassed = static_cast<long>(stateCount - start) - static_cast<long>(depth) - 2;
                    if (visited[static_cast<std::size_t>(edge.next)] || static_cast<long>(left) - 1 > unpassed) continue;
                }
                throws[depth] = edge.height;
                walk[depth + 1] = edge.next;
                visited[static_cast<std::size_t>(edge.next)] = true;
                ++depth;
                tried[depth] = 0;
                deeper = true;
                break;
            }
            if (deeper) continue;
            if (depth == 0) break;
            visited[static_cast<std::size_t>(walk[depth])] = walk[depth] == start;
            --depth;
        }
        visited[static_cast<std::size_t>(start)] = false;
    }
    return taken;
}

}  // namespace kivo
