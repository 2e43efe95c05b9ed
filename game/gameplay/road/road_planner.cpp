/*
 * Walks a road's elements in order of distance with one running number and works out whether the
 * finish is reached, with what number and after how many seconds. Plan makes the cautious walk and
 * stops at the first element that ends the run, while Highest makes the optimistic walk and stops
 * for nothing. Both treat neighbouring gates with the same z as one row and get the results of
 * fixed gates from ApplyGate. The averages and upper ends of random gates are worked out where
 * they are used.
 */
#include "game/gameplay/road/road_planner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace td {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A fatal hit returns false and leaves number untouched, so the caller's message can say what the
// runner had. On 5, a damage of 4 leaves 1, and a damage of 5 fails with number still 5.
bool Hit(int& number, int damage) {
    if (number - damage <= 0) return false;
    number -= damage;
    return true;
}

// Seconds a plate of n takes from the touch to its last unit at 60 frames per second.
double PlateSeconds(const RoadElement& p) {
    const float speed = p.travel / p.time;
    const float cd = p.number <= 30 ? p.time / float(p.number) : speed / float(p.number);
    // A unit takes a whole number of frames, at least one. A plate of 30 with time 1.5 has cd
    // 0.05, which is 3 frames, so it lasts 30 * 3 / 60 = 1.5 seconds. The 1e-4 keeps a rounding
    // error just above 3 from becoming 4 frames.
    const double framesPerUnit = std::max(1.0, std::ceil(cd / kFrame - 1e-4));
    return double(p.number) * framesPerUnit * kFrame;
}

}  // namespace

// Writes out even when the result ends the run; the return value tells whether it is above zero.
// An empty op acts as "+" with nothing to add.
bool RoadPlanner::ApplyGate(const RoadElement& gate, int number, int& out) {
    const char sign = gate.op.empty() ? '+' : gate.op[0];
    const std::string operand = gate.op.size() > 1 ? gate.op.substr(1) : "";
    int64_t v = number;
    if (operand == "?") {
        // Any sign but "+" is treated as the multiplying random gate: 7 becomes 8.4 and is cut to
        // 8.
        v = sign == '+' ? v + gate.randMin : int64_t(std::trunc(double(v) * 1.2));
    } else {
        // from_chars leaves n at 0 when it can't read a number, so "+" and "-" then change nothing
        // while "x" and "/" give 0.
        int n = 0;
        std::from_chars(operand.data(), operand.data() + operand.size(), n);
        switch (sign) {
            case '+':
                v += n;
                break;
            case '-':
                v -= n;
                break;
            case 'x':
                v *= n;
                break;
            case '/':
                v = n == 0 ? 0 : v / n;
                break;
            default:
                break;
        }
    }
    // The product of two 32-bit values fits in 64 bits, so the clamp sees the true result.
    out = int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    return out > 0;
}

RoadPlan RoadPlanner::Plan(const RoadDesc& road, int startNumber, float speedFactor) {
    RoadPlan plan;
    int number = startNumber;
    double pushSeconds = 0;

    std::vector<const RoadElement*> order;
    for (auto& e : road.elements) order.push_back(&e);
    // The row grouping below needs gates of equal z next to each other; the stable sort keeps the
    // described order among equals. Sorting pointers leaves the road itself unchanged.
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->z < b->z; });

    // The returned copy still has finishes false and best and seconds at 0, so a failed plan
    // carries no partial results.
    auto fail = [&](const RoadElement& e, const std::string& why) {
        plan.problem = "line " + std::to_string(e.line) + ": " + why;
        return plan;
    };

    for (size_t i = 0; i < order.size();) {
        const RoadElement& e = *order[i];
        if (e.kind == RoadElementKind::Gate) {
            // Every gate at this distance is one choice.
            size_t j = i;
            std::vector<const RoadElement*> still, moving;
            while (j < order.size() && order[j]->kind == RoadElementKind::Gate && order[j]->z == e.z) {
                (order[j]->motion.any() ? moving : still).push_back(order[j]);
                ++j;
            }
            if (!still.empty()) {
                // With a single still gate, skipping it is a valid outcome, so the search starts
                // from the unchanged number. In a forced row, any stays false until some gate is
                // survived.
                const bool forced = still.size() >= 2;
                int bestValue = forced ? INT32_MIN : number;
                bool any = !forced;
                // The best gate with a known result, and the random ones with their average.
                std::optional<int> bestFixed;
                if (!forced) bestFixed = number;
                // On 10, a "+?" gate with randMin 1 and randMax 11 averages 15.5 and gives at
                // least 11. Beside "+5" (15) it pays more on average, so the row yields 11; beside
                // "+6" (16) it is not taken and 16 stands.
                std::vector<std::pair<double, int>> randoms;  // average, least
                for (auto* g : still) {
                    int v = 0;
                    const bool lives = ApplyGate(*g, number, v);
                    if (lives) {
                        bestValue = any ? std::max(bestValue, v) : v;
                        any = true;
                    }
                    if (g->op.size() > 1 && g->op.substr(1) == "?")
                        randoms.emplace_back(
                            g->op[0] == '+' ? number + (g->randMin + g->randMax - 1) / 2.0 : number * 2.1, v);
                    else if (lives)
                        bestFixed = bestFixed ? std::max(*bestFixed, v) : v;
                }
                if (!any) return fail(e, "every gate of the row ends the run at " + std::to_string(number));
                // A runner who takes a random gate whenever it pays more on average may get its least.
                for (auto& [average, least] : randoms)
                    if (!bestFixed || average > *bestFixed) bestValue = std::min(bestValue, least);
                number = bestValue;
            }
            // Moving gates are applied one after another on top of the row's choice, and each can
            // only lower the number: on 10, "+5" leaves 10 and "-5" leaves 5.
            for (auto* g : moving) {
                int v = 0;
                if (!ApplyGate(*g, number, v))
                    return fail(*g,
                                "the moving gate " + g->op + " ends the run at " + std::to_string(number));
                number = std::min(number, v);
            }
            i = j;
            continue;
        }
        switch (e.kind) {
            case RoadElementKind::Obstacle:
                if (e.motion.any() || e.width > 2.0f)
                    if (!Hit(number, e.damage))
                        return fail(e, "the obstacle " + std::to_string(e.damage) + " ends the run at " +
                                           std::to_string(number));
                break;
            case RoadElementKind::Plate:
                if (number < e.number)
                    return fail(e,
                                "plate " + std::to_string(e.number) + " against " + std::to_string(number));
                number -= e.number;
                pushSeconds += PlateSeconds(e);
                break;
            case RoadElementKind::Hammers:
                // Each hammer works on what the one before left: with damage 4, 10 goes to 6, then
                // 2, and the third ends the run at 2.
                for (int k = 0; k < e.count; ++k)
                    if (!Hit(number, e.damage))
                        return fail(e, "the hammers end the run at " + std::to_string(number));
                break;
            case RoadElementKind::Windmill:
                if (std::abs(e.x) < 1.2f)
                    for (int k = 0; k < 2; ++k)
                        if (!Hit(number, e.damage))
                            return fail(e, "the windmill ends the run at " + std::to_string(number));
                break;
            default:
                break;
        }
        ++i;
    }
    // A plate equal to the number passes its own test and leaves 0, so the finish needs a check
    // too.
    if (number <= 0) {
        plan.problem = "the runner reaches the finish with nothing";
        return plan;
    }
    plan.finishes = true;
    plan.best = number;
    // While pushing, the runner covers kPushing instead of kForward units a second.
    const double forward = kForward * speedFactor;
    const double pushing = kPushing * speedFactor;
    // Ground covered while pushing is not walked again. At factor 1, a road of 100 with 10 seconds
    // of pushing has 8 units pushed and 92 walked, about 40.7 seconds in all.
    const double walked = std::max(0.0, road.length - pushSeconds * pushing);
    plan.seconds = walked / forward + pushSeconds;
    return plan;
}

// Obstacles, hammers and windmills are ignored, and a number at or below 0 does not stop the walk,
// so the result may be negative.
int64_t RoadPlanner::Highest(const RoadDesc& road, int startNumber) {
    std::vector<const RoadElement*> order;
    for (auto& e : road.elements) order.push_back(&e);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->z < b->z; });
    int64_t number = startNumber;
    for (size_t i = 0; i < order.size();) {
        const RoadElement& e = *order[i];
        if (e.kind != RoadElementKind::Gate) {
            if (e.kind == RoadElementKind::Plate) number -= e.number;
            ++i;
            continue;
        }
        size_t j = i;
        int still = 0;
        int64_t best = INT64_MIN;
        for (; j < order.size() && order[j]->kind == RoadElementKind::Gate && order[j]->z == e.z; ++j) {
            const RoadElement& g = *order[j];
            if (!g.motion.any()) ++still;
            int64_t v = number;
            if (g.op.substr(1) == "?") {
                // randMax itself is never drawn, hence the - 1; a multiplying random gate counts
                // as x3 at most.
                v = g.op[0] == '+' ? number + g.randMax - 1 : number * 3;
            } else {
                int out = 0;
                ApplyGate(g, int(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX)), out);
                v = out;
            }
            best = std::max(best, v);
        }
        // Two still gates force a choice even if both cost: "-5" and "-2" turn 10 into 8, while
        // "-2" alone is skipped. Moving gates compete for best but do not make the row forced.
        number = still >= 2 ? best : std::max(best, number);
        i = j;
    }
    return number;
}

}  // namespace td
