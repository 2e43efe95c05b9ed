/*
 * Searches the road as a layered graph: gate rows, hazards and the finish become checkpoints in
 * depth order, each with the x positions the runner may pass it at. Plan builds them from the map,
 * merges their depth windows to find where a lane change fits, then runs forward once, keeping the
 * best number per position with GateValue and HazardValue applied at each reachable step. Parent
 * indices stored on the way are followed back from the best finish cell to fill the route.
 */
#include "game/gameplay/autopilot/route_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/gameplay/player/gate_math.h"

namespace td {

namespace {

constexpr int64_t kCap = int64_t(1) << 40;
constexpr float kLaneStep = 0.3f;
constexpr float kGateDepth = 0.3f;  // half the depth a gate row occupies, runner included

// One x to pass a checkpoint at; a null gate means a gap or a plain lane. The pointer reaches into
// the map's rows, so it holds only as long as they stay in place.
struct Option {
    float x = 0;
    const MapGate* gate = nullptr;
};

struct Checkpoint {
    enum class Kind { Row, Hazard, Finish } kind = Kind::Row;
    float zc = 0, zArrive = 0, zLeave = 0;
    const MapRow* row = nullptr;
    const MapHazard* hazard = nullptr;
    std::vector<Option> options;
};

// The best way found to one option. The parent is an option index at the checkpoint before, or -1
// at the first checkpoint.
struct Cell {
    int64_t number = -1;  // -1: not reached
    float cost = 0;
    int parent = -1;
};

// Gives nine lanes from -1.2 to 1.2; the 1e-3 of slack keeps the last one when the added-up steps
// land slightly above kReach.
std::vector<float> Lanes() {
    std::vector<float> lanes;
    for (float x = -RoadMap::kReach; x <= RoadMap::kReach + 1e-3f; x += kLaneStep) lanes.push_back(x);
    return lanes;
}

// The larger number wins, and less sideways travel breaks a tie. An unreached cell holds -1, so
// any result, 0 included, replaces it.
bool Better(int64_t n, float cost, const Cell& c) {
    return n > c.number || (n == c.number && cost < c.cost);
}

}  // namespace

int64_t RoutePlanner::GateValue(int64_t number, const MapGate& gate) {
    std::string sign = gate.op.substr(0, 1), operand = gate.op.size() > 1 ? gate.op.substr(1) : "";
    int64_t v = number;
    if (operand == "?") {
        // randMax counts as exclusive: 10 and 50 give (10 + 49) / 2 = 29 to add. With another sign
        // the factor is 2.1, so 10 becomes 21.
        if (sign == "+")
            v = number + (int64_t(gate.randMin) + std::max(gate.randMin, gate.randMax - 1)) / 2;
        else
            v = int64_t(double(number) * 2.1);
    } else {
        int n = 0;
        if (!ParseDecimal(operand, n)) return number;
        if (sign == "+")
            v = number + n;
        else if (sign == "-")
            v = number - n;
        else if (sign == "x")
            v = number * n;
        else if (sign == "/")
            v = n == 0 ? 0 : number / n;
    }
    return std::clamp<int64_t>(v, -kCap, kCap);
}

int64_t RoutePlanner::HazardValue(int64_t number, const MapHazard& hazard) {
    if (hazard.kind == HazardKind::Plate) return number >= hazard.damage ? number - hazard.damage : 0;
    return number - hazard.damage > 0 ? number - hazard.damage : 0;
}

Route RoutePlanner::Plan(const RoadMap& map, float x0, float z0, int number, const RouteParams& params) {
    const float r = params.radius;
    // Sideways units gained per unit of depth: 4.0 / 2.4 is about 1.67 with the default speeds.
    // The floors keep a zero speed from causing a division by zero here or in reachable.
    const float slope = std::max(0.1f, params.sideSpeed / std::max(0.1f, params.forwardSpeed));
    std::vector<Checkpoint> cps;
    const std::vector<float> lanes = Lanes();

    for (const MapRow& row : map.rows) {
        if (row.z + kGateDepth < z0) continue;
        Checkpoint c;
        c.kind = Checkpoint::Kind::Row;
        c.row = &row;
        c.zc = row.z;
        c.zArrive = row.z - kGateDepth;
        c.zLeave = row.z + kGateDepth;
        for (const MapGate& g : row.gates) {
            if (!g.obj.Get()) continue;  // already applied
            c.options.push_back({g.moving ? g.LiveX() : g.x, &g});
        }
        // Gates already gone no longer block a lane. A gate read at x = 0 with half width 0.5 and
        // r = 0.3 blocks everything within 0.8, leaving -1.2, -0.9, 0.9 and 1.2.
        for (float lane : lanes) {
            bool clear = true;
            for (const MapGate& g : row.gates)
                if (g.obj.Get() && std::fabs(lane - g.x) <= g.halfWidth + r) clear = false;
            if (clear) c.options.push_back({lane, nullptr});
        }
        if (!c.options.empty()) cps.push_back(std::move(c));
    }
    for (const MapHazard& h : map.hazards) {
        if (h.zMax + r < z0 || !h.obj.Get()) continue;
        Checkpoint c;
        c.kind = Checkpoint::Kind::Hazard;
        c.hazard = &h;
        c.zc = (h.zMin + h.zMax) / 2;
        c.zArrive = h.zMin - r;
        c.zLeave = h.zMax + r;
        // Lanes through the footprint stay on offer, because taking the damage may be the only
        // reachable way; effect charges for it.
        for (float lane : lanes) c.options.push_back({lane, nullptr});
        // Lanes that line up with nearby gates, so that a gate can be taken right after it.
        for (const MapRow& row : map.rows)
            if (std::fabs(row.z - c.zc) < 4)
                for (const MapGate& g : row.gates) c.options.push_back({g.x, nullptr});
        cps.push_back(std::move(c));
    }
    // The finish is added after the sort, so it stays last even if a hazard's centre lies beyond
    // it.
    std::sort(cps.begin(), cps.end(), [](const Checkpoint& a, const Checkpoint& b) { return a.zc < b.zc; });
    {
        Checkpoint f;
        f.kind = Checkpoint::Kind::Finish;
        f.zc = map.endZ;
        f.zArrive = f.zLeave = map.endZ - 0.3f;
        for (float lane : lanes) f.options.push_back({lane, nullptr});
        cps.push_back(std::move(f));
    }

    // The runner passes every checkpoint in turn, so it stays at a lane until the latest leave of
    // everything passed so far and must be there by the earliest arrival of everything ahead.
    const size_t n = cps.size();
    // Leaves of 5, 9, 7 become 5, 9, 9, and arrivals of 4, 8, 6 become 4, 6, 6. Where windows
    // overlap, the leave lies past the next arrival and the runner has to hold its lane.
    std::vector<float> leave(n), arrive(n);
    float run = z0;
    for (size_t i = 0; i < n; ++i) leave[i] = run = std::max(run, cps[i].zLeave);
    float ahead = std::numeric_limits<float>::max();
    for (size_t i = n; i-- > 0;) arrive[i] = ahead = std::min(ahead, cps[i].zArrive);

    // Checkpoints the runner is already at (or too close to change lanes for) are passed where it
    // is now; the first one always offers that.
    for (size_t i = 0; i < n; ++i) {
        // The merged arrivals never decrease, so the first one far enough ahead ends the loop.
        if (i > 0 && arrive[i] > z0 + kGateDepth) break;
        Option here{x0, nullptr};
        if (cps[i].kind == Checkpoint::Kind::Row)
            for (const MapGate& g : cps[i].row->gates)
                if (g.obj.Get() && std::fabs(x0 - g.x) <= g.halfWidth) here.gate = &g;
        cps[i].options.push_back(here);
    }

    // Zero is final: a later "+5" gate leaves it at 0. Results stop at 0 rather than going below,
    // which keeps a lost run distinct from the -1 of an unreached cell.
    auto effect = [&](const Checkpoint& c, const Option& o, int64_t v) -> int64_t {
        if (v <= 0) return 0;
        if (c.kind == Checkpoint::Kind::Hazard) {
            const MapHazard& h = *c.hazard;
            if (o.x >= h.xMin - r && o.x <= h.xMax + r) return HazardValue(v, h);
            return v;
        }
        if (o.gate) {
            int64_t g = GateValue(v, *o.gate);
            return g > 0 ? g : 0;
        }
        return v;
    };

    std::vector<std::vector<Cell>> cells(n);
    for (size_t i = 0; i < n; ++i) cells[i].assign(cps[i].options.size(), Cell{});
    // With the default speeds a shift of 0.9 needs 0.54 of depth: leaving at 10 it fails for an
    // arrival at 10.5 and fits for 10.6. Shifts under 0.02 count as staying in lane.
    auto reachable = [&](float xa, float leaveZ, float xb, float arriveZ) {
        float dx = std::fabs(xb - xa);
        return dx < 0.02f || leaveZ + dx / slope <= arriveZ + 1e-3f;
    };
    // The first step starts from the runner's own place, not from a checkpoint's leave. The finish
    // guarantees that cps[0] exists.
    for (size_t p = 0; p < cps[0].options.size(); ++p) {
        const Option& o = cps[0].options[p];
        if (!reachable(x0, z0, o.x, arrive[0])) continue;
        int64_t v = effect(cps[0], o, number);
        float cost = std::fabs(o.x - x0);
        if (Better(v, cost, cells[0][p])) cells[0][p] = {v, cost, -1};
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        for (size_t a = 0; a < cells[i].size(); ++a) {
            const Cell& from = cells[i][a];
            if (from.number < 0) continue;
            float xa = cps[i].options[a].x;
            for (size_t b = 0; b < cps[i + 1].options.size(); ++b) {
                const Option& o = cps[i + 1].options[b];
                if (!reachable(xa, leave[i], o.x, arrive[i + 1])) continue;
                int64_t v = effect(cps[i + 1], o, from.number);
                float cost = from.cost + std::fabs(o.x - xa);
                if (Better(v, cost, cells[i + 1][b])) cells[i + 1][b] = {v, cost, int(a)};
            }
        }
    }

    Route route;
    int best = -1;
    for (size_t b = 0; b < cells[n - 1].size(); ++b)
        if (cells[n - 1][b].number >= 0 &&
            (best < 0 || Better(cells[n - 1][b].number, cells[n - 1][b].cost, cells[n - 1][size_t(best)])))
            best = int(b);
    // No chain of reachable steps leads to the finish: the route goes back with found false and no
    // points. A way that ends at 0 still counts as found.
    if (best < 0) return route;
    route.found = true;
    route.predicted = cells[n - 1][size_t(best)].number;
    route.points.resize(n);
    // best is an index into the options of checkpoint i, so it moves on to the parent only after
    // the waypoint is filled.
    for (size_t i = n; i-- > 0;) {
        const Option& o = cps[i].options[size_t(best)];
        Waypoint& w = route.points[i];
        w.x = o.x;
        w.zArrive = arrive[i];
        w.zLeave = leave[i];
        if (o.gate) w.gate = o.gate->obj;
        w.numberAfter = cells[i][size_t(best)].number;
        best = cells[i][size_t(best)].parent;
    }
    return route;
}

}  // namespace td
