#include "siteswap/pattern_generator.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <unordered_map>

namespace kivo {

namespace {

constexpr int kFar = std::numeric_limits<int>::max();

// A step from a state: the step's rank (its place among all steps, as the
// shown rotation orders them) and the state it leads to.
struct Edge {
    int rank = 0;
    int next = 0;
};

// A hold: a 2 that stays in its hand (one hand after the other every 2 does).
bool IsHold(const Toss& toss) { return toss.weight == 2 && toss.toLane == toss.fromLane; }

// Some lane throws several balls together, none of them a hold.
bool HasTrueMultiplex(const Step& step, int lanes) {
    for (int lane = 0; lane < lanes; ++lane) {
        int balls = 0;
        bool hold = false;
        for (const Toss& toss : step.tosses) {
            if (toss.fromLane != lane || toss.weight == 0) continue;
            ++balls;
            hold = hold || IsHold(toss);
        }
        if (balls >= 2 && !hold) return true;
    }
    return false;
}

// Some lane throws two balls of one weight into one lane: a cluster ([33]).
bool HasCluster(const Step& step) {
    for (std::size_t a = 0; a < step.tosses.size(); ++a) {
        for (std::size_t b = a + 1; b < step.tosses.size(); ++b) {
            const Toss& x = step.tosses[a];
            const Toss& y = step.tosses[b];
            if (x.weight > 0 && x == y) return true;
        }
    }
    return false;
}

// The number of ways `cells` counts of 0 to `most` add up to `balls`, or
// `cap` + 1 where there are more.
std::uint64_t StatesOf(int cells, int balls, int most, std::uint64_t cap) {
    std::vector<std::uint64_t> ways(static_cast<std::size_t>(balls) + 1, 0);
    ways[0] = 1;
    for (int cell = 0; cell < cells; ++cell) {
        std::vector<std::uint64_t> next(ways.size(), 0);
        for (int sum = 0; sum <= balls; ++sum) {
            for (int here = 0; here <= most && here <= sum; ++here) {
                next[static_cast<std::size_t>(sum)] =
                    std::min(cap + 1, next[static_cast<std::size_t>(sum)] + ways[static_cast<std::size_t>(sum - here)]);
            }
        }
        ways = std::move(next);
    }
    return ways[static_cast<std::size_t>(balls)];
}

}  // namespace

struct PatternGenerator::Graph {
    int lanes = 1;
    int slotBeats = 1;
    std::size_t cells = 0;
    std::vector<PatternState> states;
    bool hasGround = false;                  // the ground state is state 0
    std::vector<std::vector<Edge>> edges;    // the listing's, the highest step first
    std::vector<std::vector<Edge>> lowest;   // the ways in and out's, the lowest first
    std::vector<std::vector<int>> comingIn;  // the states with a listing step into each
    std::vector<Step> steps;                 // by rank
    std::vector<std::string> texts;          // by rank
    std::vector<std::string_view> written;   // by rank
    std::vector<bool> trueMultiplex;         // by rank
    // by rank: the balls a step throws that are caught (holds are not), for
    // the squeeze rule: throwing times until caught, lane caught in, and
    // what tells its throw from another of the same step
    struct Catch {
        int slots;
        int lane;
        int throwOf;
    };
    std::vector<std::vector<Catch>> catches;
    // ways in: the state before and the step into each, from the ground state
    std::vector<int> inFrom, inRank;
    std::vector<int> outSteps;  // the fewest steps from each state to the ground state
    std::size_t widestIn = 0;
    std::optional<std::uint64_t> tooMany;
};

namespace {

using Graph = PatternGenerator::Graph;

std::string KeyOf(const PatternState& state, std::size_t cells) {
    std::string key(cells, '\0');
    for (std::size_t i = 0; i < state.due.size() && i < cells; ++i) key[i] = static_cast<char>(state.due[i]);
    return key;
}

PatternState StateOfKey(const std::string& key, int lanes) {
    PatternState state;
    state.lanes = static_cast<std::uint8_t>(lanes);
    state.due.assign(key.begin(), key.end());
    while (state.due.size() >= static_cast<std::size_t>(lanes) &&
           std::all_of(state.due.end() - lanes, state.due.end(), [](std::uint8_t n) { return n == 0; }))
        state.due.resize(state.due.size() - static_cast<std::size_t>(lanes));
    return state;
}

// Every arrangement of the balls over the cells, in increasing order of the
// cells read as a number (the last cell the highest digit).
void EnumerateKeys(std::string& key, int cell, int left, int most, std::vector<std::string>& keys) {
    if (cell < 0) {
        if (left == 0) keys.push_back(key);
        return;
    }
    for (int here = 0; here <= most && here <= left; ++here) {
        // what the lower cells can hold at most
        if (left - here > cell * most) continue;
        key[static_cast<std::size_t>(cell)] = static_cast<char>(here);
        EnumerateKeys(key, cell - 1, left - here, most, keys);
    }
    key[static_cast<std::size_t>(cell)] = 0;
}

void FindWays(Graph& graph) {
    const std::size_t count = graph.states.size();
    graph.inFrom.assign(count, -1);
    graph.inRank.assign(count, -1);
    graph.outSteps.assign(count, kFar);
    if (!graph.hasGround) return;
    // breadth first from the ground state, the lowest step first: the first
    // way found to a state is the lowest of the shortest
    std::vector<std::size_t> length(count, 0);
    std::vector<bool> reached(count, false);
    reached[0] = true;
    std::deque<int> queue{0};
    std::vector<std::vector<int>> into(count);
    while (!queue.empty()) {
        const int at = queue.front();
        queue.pop_front();
        for (const Edge& edge : graph.lowest[static_cast<std::size_t>(at)]) {
            into[static_cast<std::size_t>(edge.next)].push_back(at);
            if (reached[static_cast<std::size_t>(edge.next)]) continue;
            reached[static_cast<std::size_t>(edge.next)] = true;
            graph.inFrom[static_cast<std::size_t>(edge.next)] = at;
            graph.inRank[static_cast<std::size_t>(edge.next)] = edge.rank;
            length[static_cast<std::size_t>(edge.next)] =
                length[static_cast<std::size_t>(at)] + graph.texts[static_cast<std::size_t>(edge.rank)].size();
            graph.widestIn = std::max(graph.widestIn, length[static_cast<std::size_t>(edge.next)]);
            queue.push_back(edge.next);
        }
    }
    // the fewest steps back, breadth first against the steps
    graph.outSteps[0] = 0;
    queue.push_back(0);
    while (!queue.empty()) {
        const int at = queue.front();
        queue.pop_front();
        for (const int from : into[static_cast<std::size_t>(at)]) {
            if (graph.outSteps[static_cast<std::size_t>(from)] != kFar) continue;
            graph.outSteps[static_cast<std::size_t>(from)] = graph.outSteps[static_cast<std::size_t>(at)] + 1;
            queue.push_back(from);
        }
    }
}

std::unique_ptr<Graph> BuildGraph(const GeneratorQuery& query) {
    auto graph = std::make_unique<Graph>();
    graph->lanes = query.timing == Timing::Pairs ? 2 : 1;
    graph->slotBeats = query.timing == Timing::Pairs ? 2 : 1;
    const int most = std::max(query.multiplex, 1);
    const int height = query.highestThrow;
    if (query.balls < 0 || height < 0 || height > kHighestLetterThrow || most > 255) return graph;
    const int slots = height / graph->slotBeats;
    graph->cells = static_cast<std::size_t>(slots * graph->lanes);
    const std::uint64_t stateCount =
        StatesOf(static_cast<int>(graph->cells), query.balls, most, PatternGenerator::kMostStates);
    if (stateCount > PatternGenerator::kMostStates) {
        graph->tooMany = stateCount;
        return graph;
    }
    if (stateCount == 0) return graph;
    std::vector<std::string> keys;
    std::string key(graph->cells, '\0');
    if (graph->cells == 0) {
        keys.push_back(key);  // no ball, no room: the one empty state
    } else {
        EnumerateKeys(key, static_cast<int>(graph->cells) - 1, query.balls, most, keys);
    }
    // the ground state first, the rest in order
    const std::string groundKey = KeyOf(GroundState(graph->lanes, query.balls), graph->cells);
    const auto ground = std::find(keys.begin(), keys.end(), groundKey);
    if (GroundState(graph->lanes, query.balls).due.size() <= graph->cells && ground != keys.end()) {
        std::rotate(keys.begin(), ground, ground + 1);
        graph->hasGround = true;
    }
    std::unordered_map<std::string, int> index;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        index.emplace(keys[i], static_cast<int>(i));
        graph->states.push_back(StateOfKey(keys[i], graph->lanes));
    }

    // every step of every state, the steps told apart by how they are written
    std::map<std::string, int> found;  // text -> index into `distinct`
    std::vector<Step> distinct;
    struct Raw {
        int step;
        int next;
        bool listed;
    };
    std::vector<std::vector<Raw>> raw(keys.size());
    std::vector<bool> excluded(kHighestLetterThrow + 1, false);
    for (const int weight : query.excludedWeights) {
        if (weight >= 0 && weight <= kHighestLetterThrow) excluded[static_cast<std::size_t>(weight)] = true;
    }
    // the steps a state allows: for each lane with c balls due, the choices
    // of c throws of the weights and lanes they may go to
    const std::uint64_t choices = static_cast<std::uint64_t>(slots * graph->lanes);
    std::uint64_t allSteps = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::uint64_t here = 1;
        for (int lane = 0; lane < graph->lanes; ++lane) {
            const int due = graph->states[i].At(0, lane);
            std::uint64_t multisets = 1;  // C(choices + due - 1, due), capped
            for (int k = 1; k <= due && multisets <= PatternGenerator::kMostSteps; ++k)
                multisets = multisets * (choices + static_cast<std::uint64_t>(k) - 1) / static_cast<std::uint64_t>(k);
            here = std::min<std::uint64_t>(here * multisets, PatternGenerator::kMostSteps + 1);
        }
        allSteps += here;
        if (allSteps > PatternGenerator::kMostSteps) {
            graph->tooMany = allSteps;
            graph->states.clear();
            return graph;
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (Step& step : StepsFrom(graph->states[i], graph->slotBeats, height)) {
            bool writable = true, listed = true;
            for (const Toss& toss : step.tosses) {
                writable = writable && WeightCharacter(toss.weight) != '?';
                listed = listed && !excluded[static_cast<std::size_t>(toss.weight)];
            }
            // a lane that throws nothing is written 0
            for (int lane = 0; lane < graph->lanes && excluded[0]; ++lane) {
                listed = listed && std::any_of(step.tosses.begin(), step.tosses.end(),
                                               [&](const Toss& toss) { return toss.fromLane == lane; });
            }
            if (!writable || (!query.clusteredThrows && HasCluster(step))) continue;
            const std::optional<PatternState> next = StateAfter(graph->states[i], step, graph->slotBeats, most);
            if (!next) continue;
            const std::string text = StepsText({step}, graph->lanes);
            auto [at, fresh] = found.emplace(text, static_cast<int>(distinct.size()));
            if (fresh) distinct.push_back(std::move(step));
            raw[i].push_back(Raw{at->second, index.at(KeyOf(*next, graph->cells)), listed});
        }
    }
    // ranks: the steps ordered as the shown rotation orders them
    std::vector<int> order(distinct.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareSteps(distinct[static_cast<std::size_t>(a)], distinct[static_cast<std::size_t>(b)],
                            graph->lanes) < 0;
    });
    std::vector<int> rankOf(distinct.size());
    for (std::size_t r = 0; r < order.size(); ++r) {
        const Step& step = distinct[static_cast<std::size_t>(order[r])];
        rankOf[static_cast<std::size_t>(order[r])] = static_cast<int>(r);
        graph->steps.push_back(step);
        graph->texts.push_back(StepsText({step}, graph->lanes));
        graph->trueMultiplex.push_back(HasTrueMultiplex(step, graph->lanes));
        std::vector<Graph::Catch> caught;
        for (const Toss& toss : step.tosses) {
            if (toss.weight == 0 || IsHold(toss)) continue;
            caught.push_back(Graph::Catch{toss.weight / graph->slotBeats, toss.toLane, toss.fromLane * 64 + toss.weight});
        }
        graph->catches.push_back(std::move(caught));
    }
    for (const std::string& text : graph->texts) graph->written.emplace_back(text);
    graph->edges.resize(keys.size());
    graph->lowest.resize(keys.size());
    graph->comingIn.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (const Raw& r : raw[i]) {
            const Edge edge{rankOf[static_cast<std::size_t>(r.step)], r.next};
            graph->lowest[i].push_back(edge);
            if (!r.listed) continue;
            graph->edges[i].push_back(edge);
            graph->comingIn[static_cast<std::size_t>(r.next)].push_back(static_cast<int>(i));
        }
        std::sort(graph->edges[i].begin(), graph->edges[i].end(),
                  [](const Edge& a, const Edge& b) { return a.rank > b.rank; });
    }
    if (query.waysInAndOut) FindWays(*graph);
    return graph;
}

// The fewest steps from each state back to `start`, through states from
// `start` on only.
std::vector<int> StepsBack(const Graph& graph, int start) {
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

// Rotation `a` of the ranks above rotation `b`.
bool RotationAbove(const std::vector<int>& ranks, std::size_t a, std::size_t b) {
    const std::size_t period = ranks.size();
    for (std::size_t i = 0; i < period; ++i) {
        const int x = ranks[a];
        const int y = ranks[b];
        if (x != y) return x > y;
        a = a + 1 == period ? 0 : a + 1;
        b = b + 1 == period ? 0 : b + 1;
    }
    return false;
}

// Written out, repeated until it is longer than `run` by a period, the
// pattern holds `run`.
bool Holds(const std::string& text, const std::string& run) {
    if (run.empty()) return true;
    if (text.empty()) return false;
    std::string repeated = text;
    while (repeated.size() < run.size() + text.size()) repeated += text;
    return repeated.find(run) != std::string::npos;
}

// Several balls caught by one hand at once that were not thrown together
// (by one hand, with one weight); holds are not caught.
bool HasSqueeze(const Graph& graph, const std::vector<int>& ranks, int slotBeats) {
    const std::size_t period = ranks.size();
    // per landing step and lane: the first throw (step, lane, weight) caught there
    struct Caught {
        long from = -1;
    };
    std::vector<Caught> caught(period * static_cast<std::size_t>(graph.lanes));
    for (std::size_t at = 0; at < period; ++at) {
        for (const Toss& toss : graph.steps[static_cast<std::size_t>(ranks[at])].tosses) {
            if (toss.weight == 0 || IsHold(toss)) continue;
            const std::size_t lands = (at + static_cast<std::size_t>(toss.weight / slotBeats)) % period;
            const long from = (static_cast<long>(at) * 256 + toss.fromLane) * 64 + toss.weight;
            Caught& cell = caught[lands * static_cast<std::size_t>(graph.lanes) + toss.toLane];
            if (cell.from == -1) cell.from = from;
            else if (cell.from != from) return true;
        }
    }
    return false;
}

}  // namespace

PatternGenerator::PatternGenerator(const GeneratorQuery& query) : query_(query), graph_(BuildGraph(query)) {}

PatternGenerator::~PatternGenerator() = default;

std::optional<std::uint64_t> PatternGenerator::TooManyStates() const { return graph_->tooMany; }

std::size_t PatternGenerator::StateCount() const { return graph_->states.size(); }

std::size_t PatternGenerator::WidestWayIn() const { return graph_->widestIn; }

std::uint64_t PatternGenerator::Generate(int beats, const PatternTaker& take) {
    const Graph& graph = *graph_;
    if (beats < 1 || beats % graph.slotBeats != 0 || graph.states.empty()) return 0;
    const int stateCount = static_cast<int>(graph.states.size());
    const std::size_t period = static_cast<std::size_t>(beats / graph.slotBeats);
    const bool multiplexes = query_.multiplex > 1;
    const bool primeOnly = query_.primeOnly;
    const bool composites = query_.composites;

    std::vector<int> ranks(period);
    std::vector<int> walk(period + 1);       // the state index before each step
    std::vector<std::size_t> tried(period);  // the next edge to try at each depth
    std::vector<bool> visited(graph.states.size(), false);
    std::vector<const Step*> shownSteps(period);
    std::vector<std::string_view> shownWritten(period);
    std::string text, wayIn, wayOut;
    std::uint64_t taken = 0;

    // Without squeezes: the throw first caught in each lane at each throwing
    // time of the cycle by the steps walked so far, and how many of its balls;
    // a step whose ball would be caught beside another throw's is not taken.
    const bool watchCatches = multiplexes && !query_.squeezeCatches;
    const std::size_t lanes = static_cast<std::size_t>(graph.lanes);
    std::vector<long> caughtFrom(watchCatches ? period * lanes : 0, -1);
    std::vector<int> caughtBalls(caughtFrom.size(), 0);
    // the lane and throwing time of the cycle a ball thrown at `at` is caught at
    const auto CellOf = [&](std::size_t at, const Graph::Catch& caught) {
        std::size_t time = at + static_cast<std::size_t>(caught.slots);
        if (time >= period) time %= period;
        return time * lanes + static_cast<std::size_t>(caught.lane);
    };
    const auto release = [&](std::size_t at, std::size_t upTo) {
        const auto& catches = graph.catches[static_cast<std::size_t>(ranks[at])];
        for (std::size_t k = 0; k < upTo; ++k) {
            const std::size_t cell = CellOf(at, catches[k]);
            if (--caughtBalls[cell] == 0) caughtFrom[cell] = -1;
        }
    };
    const auto catchAll = [&](std::size_t at) {
        const auto& catches = graph.catches[static_cast<std::size_t>(ranks[at])];
        for (std::size_t k = 0; k < catches.size(); ++k) {
            const std::size_t cell = CellOf(at, catches[k]);
            const long from = static_cast<long>(at) * 4096 + catches[k].throwOf;
            if (caughtFrom[cell] != -1 && caughtFrom[cell] != from) {
                release(at, k);
                return false;
            }
            caughtFrom[cell] = from;
            ++caughtBalls[cell];
        }
        return true;
    };

    // the pattern in the rotation from `first`: handed to `take`
    const auto hand = [&](std::size_t first, bool excited) {
        for (std::size_t i = 0, at = first; i < period; ++i, at = at + 1 == period ? 0 : at + 1) {
            const auto rank = static_cast<std::size_t>(ranks[at]);
            shownSteps[i] = &graph.steps[rank];
            shownWritten[i] = graph.written[rank];
        }
        GeneratedPattern pattern;
        pattern.steps = shownSteps;
        pattern.written = shownWritten;
        pattern.lanes = graph.lanes;
        pattern.excited = excited;
        if (excited && query_.waysInAndOut && graph.hasGround) {
            const int state = walk[first];
            wayIn.clear();
            for (int at = state; at > 0 && graph.inFrom[static_cast<std::size_t>(at)] >= 0;
                 at = graph.inFrom[static_cast<std::size_t>(at)])
                wayIn.insert(0, graph.texts[static_cast<std::size_t>(graph.inRank[static_cast<std::size_t>(at)])]);
            wayOut.clear();
            for (int at = state; at != 0 && graph.outSteps[static_cast<std::size_t>(at)] != kFar;) {
                for (const Edge& edge : graph.lowest[static_cast<std::size_t>(at)]) {
                    if (graph.outSteps[static_cast<std::size_t>(edge.next)] ==
                        graph.outSteps[static_cast<std::size_t>(at)] - 1) {
                        wayOut += graph.texts[static_cast<std::size_t>(edge.rank)];
                        at = edge.next;
                        break;
                    }
                }
            }
            pattern.wayIn = wayIn;
            pattern.wayOut = wayOut;
        }
        ++taken;
        return take(pattern);
    };

    // whether the closed walk in `ranks` is one the query lists
    const auto wanted = [&]() {
        if (multiplexes && !query_.squeezeCatches && HasSqueeze(graph, ranks, graph.slotBeats)) return false;
        if (query_.trueMultiplexOnly &&
            std::none_of(ranks.begin(), ranks.end(),
                         [&](int rank) { return graph.trueMultiplex[static_cast<std::size_t>(rank)]; }))
            return false;
        if (!query_.included.empty()) {
            text.clear();
            for (const int rank : ranks) text += graph.texts[static_cast<std::size_t>(rank)];
            for (const std::string& run : query_.included) {
                if (!Holds(text, run)) return false;
            }
        }
        return true;
    };

    // the ground state is state 0 where there is one: the walks from it are
    // the ground patterns, those from every later state the excited ones
    const int groundStates = graph.hasGround ? 1 : 0;
    const int firstStart = query_.ground == GroundFilter::Excited ? groundStates : 0;
    const int lastStart = query_.ground == GroundFilter::Ground ? groundStates : stateCount;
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
                const std::size_t left = period - depth - 1;  // steps after this one
                if (left == 0) {
                    if (edge.next != start) continue;
                    ranks[depth] = edge.rank;
                    bool listed = true;
                    for (std::size_t at = 1; at < period && listed && !primeOnly; ++at) {
                        if (walk[at] == start && RotationAbove(ranks, at, 0)) listed = false;
                    }
                    if (!listed || !wanted()) continue;
                    const bool excited = !(graph.hasGround && start == 0);
                    std::size_t best = 0;
                    if (excited) {
                        // shown from its highest rotation
                        for (std::size_t at = 1; at < period; ++at) {
                            if (RotationAbove(ranks, at, best)) best = at;
                        }
                    }
                    if (!hand(best, excited)) return taken;
                    continue;
                }
                if (steps[static_cast<std::size_t>(edge.next)] > static_cast<int>(left)) continue;
                if (!composites && edge.next == start) continue;
                if (primeOnly) {
                    // the steps after this one but the last each need a state not yet passed
                    const long unpassed = static_cast<long>(stateCount - start) - static_cast<long>(depth) - 2;
                    if (visited[static_cast<std::size_t>(edge.next)] || static_cast<long>(left) - 1 > unpassed)
                        continue;
                }
                ranks[depth] = edge.rank;
                if (watchCatches && !catchAll(depth)) continue;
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
            if (watchCatches) release(depth, graph.catches[static_cast<std::size_t>(ranks[depth])].size());
        }
        visited[static_cast<std::size_t>(start)] = false;
    }
    return taken;
}

std::uint64_t GeneratePatterns(const GeneratorQuery& query, int period, const PatternTaker& take) {
    PatternGenerator generator(query);
    return generator.Generate(period, take);
}

}  // namespace kivo
