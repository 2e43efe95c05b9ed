#include "game/gameplay/balls/ball_roster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <glm/mat4x4.hpp>
#include <memory>

#include "engine/core/gameobject.h"
#include "engine/core/time.h"
#include "game/gameplay/balls/ball.h"

namespace td {

namespace {

// Far enough that its squared distance never wins, small enough that squaring stays finite.
constexpr float kFar = 1e18f;

// The grid leaves far-away entries out. That is exact while none of them can be in range: a
// search from within kMaxFrom of the origin with a squared range under kMaxLimit is at least
// (kFar - kMaxFrom)^2 > kMaxLimit from every far entry. Other searches read everything.
constexpr float kMaxFrom = 1e15f;
constexpr float kMaxLimit = 1e30f;
// Entries placed on the grid stand within this of the origin; the rest are off the grid.
constexpr float kMaxGround = 1e6f;

// Below this many entries on the grid the plain scan is as fast.
constexpr int kMinGridEntries = 48;
// Entries per cell the cell size aims at, for an even crowd.
constexpr float kPerCell = 1.f;
// Average number of entries sharing an entry's cell above which finer cells are tried, and the
// fraction of the crowd above which the grid is not worth making.
constexpr double kCrowded = 8.0;
constexpr double kUseless = 0.25;
// The most cells a grid gets: a few per entry, never many.
constexpr int kMaxCellsPerEntry = 4;
constexpr int kMinMaxCells = 64;
// Empty room around the crowd, in cells, so a figure walking out of it stays on the grid for a
// while (the grid is made again with every refresh).
constexpr float kMargin = 0.25f;
// Cells are never narrower than this (metres): a crowd standing on one spot is left to the scan.
constexpr float kMinCell = 1e-6f;

// Which cell a position lands in is known only up to the rounding of (x - origin) * perMetre.
// Distance bounds give away kSlack times the magnitudes involved (in cells, about 16 float ulps),
// squared bounds are shrunk by kShrink and reaches widened by kGrow and kGrowCells, so rounding
// never makes a search pass over a candidate (it may read a cell more).
constexpr float kSlack = 1e-6f;
constexpr float kShrink = 1.f - 1e-4f;
constexpr float kGrow = 1.f + 1e-4f;
constexpr float kGrowCells = 1e-3f;

// Moving an entry between cells takes one step per cell between; farther jumps leave it off the
// grid instead.
constexpr int kMaxShiftSteps = 256;

constexpr int kOffGrid = -1;    // targetable, outside the grid: read by every search
constexpr int kNotInGrid = -2;  // far away: never a candidate for a grid search

uint64_t g_epoch = 0;

std::vector<std::unique_ptr<BallRoster>>& Rosters() {
    static std::vector<std::unique_ptr<BallRoster>> rosters;
    return rosters;
}

struct Keyed {
    ObjectHandle father;
    BallRoster* roster;
};
std::vector<Keyed>& Index() {
    static std::vector<Keyed> index;
    return index;
}

BallRoster* Find(ObjectHandle father) {
    for (auto& k : Index())
        if (k.father == father) return k.roster;
    return nullptr;
}

}  // namespace

BallRoster& BallRoster::Of(GameObject* father) {
    BallRoster* roster = Find(father->Handle());
    if (!roster) {
        // Parents that no longer exist leave their rosters behind; drop them before adding one.
        auto& index = Index();
        auto& all = Rosters();
        for (size_t i = 0; i < index.size();) {
            if (!HandleTable::Resolve(index[i].father)) {
                for (size_t j = 0; j < all.size(); ++j)
                    if (all[j].get() == index[i].roster) {
                        all.erase(all.begin() + long(j));
                        break;
                    }
                index.erase(index.begin() + long(i));
            } else {
                ++i;
            }
        }
        all.push_back(std::make_unique<BallRoster>());
        roster = all.back().get();
        roster->m_father = father->Handle();
        index.push_back({father->Handle(), roster});
    }
    if (roster->m_frame != Time::frameCount() || roster->m_epoch != g_epoch) roster->Refresh(father);
    return *roster;
}

void BallRoster::Touch() {
    ++g_epoch;
}

void BallRoster::Moved(const Ball* ball, const glm::vec3& pos) {
    Transform* parent = ball->transform()->parent();
    if (!parent) return;
    BallRoster* roster = Find(parent->gameObject()->Handle());
    if (!roster || roster->m_frame != Time::frameCount() || roster->m_epoch != g_epoch) return;
    auto it = roster->m_slots.find(ball);
    if (it == roster->m_slots.end()) return;
    size_t i = size_t(it->second);
    if (roster->m_x[i] == kFar) return;  // not targetable: stays far away
    roster->m_x[i] = pos.x;
    roster->m_y[i] = pos.y;
    roster->m_z[i] = pos.z;
    if (roster->m_gridOn) roster->Regrid(int(i));
}

void BallRoster::ResetForTests() {
    Index().clear();
    Rosters().clear();
    ++g_epoch;
}

void BallRoster::Rebuild(GameObject* father) {
    const auto& children = father->children();
    size_t n = children.size();
    m_children.resize(n);
    m_balls.resize(n);
    m_refs.resize(n);
    m_slots.clear();
    for (size_t i = 0; i < n; ++i) {
        GameObject* go = children[i].get();
        Ball* ball = go->GetComponent<Ball>();
        m_children[i] = go->Handle();
        m_balls[i] = ball;
        m_refs[i] = Ref<Ball>(ball);
        if (ball) m_slots[ball] = int(i);
    }
    m_x.assign(n, kFar);
    m_y.assign(n, kFar);
    m_z.assign(n, kFar);
}

void BallRoster::Refresh(GameObject* father) {
    m_frame = Time::frameCount();
    m_epoch = g_epoch;
    const auto& children = father->children();
    bool same = children.size() == m_children.size();
    for (size_t i = 0; same && i < children.size(); ++i) same = children[i]->Handle() == m_children[i];
    if (!same) Rebuild(father);
    // A figure is where its parent's matrix puts its local position: one matrix for the side.
    glm::mat4 toWorld = father->transform()->localToWorldMatrix();
    bool fatherActive = father->activeInHierarchy();
    for (size_t i = 0; i < children.size(); ++i) {
        GameObject* go = children[i].get();
        Ball* ball = m_balls[i];
        bool targetable =
            fatherActive && ball && go->activeSelf() && !go->IsDestroying() && !ball->IsDestroying();
        if (targetable) {
            glm::vec4 p = toWorld * glm::vec4(go->transform()->localPosition(), 1.f);
            m_x[i] = p.x;
            m_y[i] = p.y;
            m_z[i] = p.z;
        } else {
            m_x[i] = m_y[i] = m_z[i] = kFar;
        }
    }
    MakeGrid();
}

namespace {

// At most this many targetable entries may wait off the grid before it is made again.
int OffGridLimit(int targets) {
    return 8 + targets / 32;
}

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float FromBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// Squared distance bits above, entry below: the smallest key is the nearest entry, the first
// one among equals.
uint64_t Key(uint32_t bits, int entry) {
    return uint64_t(bits) << 32 | uint32_t(entry);
}

// The smallest of best and the keys of the slots from begin on up to end, in whole groups (the
// slots after end belong to other cells or are empty: reading them too is harmless), counting
// only entries below n.
template <int kGroup, class SlotT>
uint64_t LeastKey(const SlotT* __restrict slots, int begin, int end, const glm::vec3& from, int n,
                  uint64_t best) {
    const float fx = from.x, fy = from.y, fz = from.z;
    for (const SlotT* g = slots + begin; g < slots + end; g += kGroup) {
        uint64_t keys[kGroup];
        for (int j = 0; j < kGroup; ++j) {
            float dx = g[j].x - fx, dy = g[j].y - fy, dz = g[j].z - fz;
            int e = g[j].entry;
            keys[j] = e < n ? Key(Bits(dx * dx + dy * dy + dz * dz), e) : ~uint64_t(0);
        }
        for (int j = 0; j < kGroup; ++j) best = keys[j] < best ? keys[j] : best;
    }
    return best;
}

// floor(x) for x within int range.
int Floor(float x) {
    int i = int(x);
    return i - (float(i) > x);
}

}  // namespace

int BallRoster::CellAt(float x, float z) const {
    // The one place positions turn into cells; searches stand where the same products put them.
    float tx = (x - m_originX) * m_perMetre;
    float tz = (z - m_originZ) * m_perMetre;
    if (!(tx >= 0.f && tx < float(m_cellsX) && tz >= 0.f && tz < float(m_cellsZ))) return kOffGrid;
    return int(tz) * m_cellsX + int(tx);
}

void BallRoster::SwapSlots(int a, int b) {
    if (a == b) return;
    std::swap(m_grid[size_t(a)], m_grid[size_t(b)]);
    if (int e = m_grid[size_t(a)].entry; e >= 0) m_slotOf[size_t(e)] = a;
    if (int e = m_grid[size_t(b)].entry; e >= 0) m_slotOf[size_t(e)] = b;
}

void BallRoster::Regrid(int i) {
    const size_t e = size_t(i);
    const int from = m_cellOf[e];
    if (from < 0) return;  // off the grid (read from m_x by every search) or never a candidate
    const int to = CellAt(m_x[e], m_z[e]);
    int slot = m_slotOf[e];
    if (to != from) {
        if (to >= 0 && std::abs(to - from) <= m_maxShift) {
            // Cells follow each other row by row in the slots: the entry passes each cell between
            // by trading places with that cell's end slot and moving the boundary over it.
            for (int c = from; c < to; ++c) {
                int last = m_start[size_t(c) + 1] - 1;
                SwapSlots(slot, last);
                slot = last;
                --m_start[size_t(c) + 1];
            }
            for (int c = from; c > to; --c) {
                int first = m_start[size_t(c)];
                SwapSlots(slot, first);
                slot = first;
                ++m_start[size_t(c)];
            }
            m_cellOf[e] = to;
        } else {
            // Off the grid or far across it: its slot is left far away and empty.
            m_grid[size_t(slot)] = {kFar, kFar, kFar, -1};
            m_cellOf[e] = kOffGrid;
            m_offGrid.push_back(i);  // reserved for every entry
            // Every search reads the off-grid entries; when too many left, a new grid is cheaper.
            if (int(m_offGrid.size()) > OffGridLimit(m_targets)) MakeGrid();
            return;
        }
    }
    m_grid[size_t(slot)] = {m_x[e], m_y[e], m_z[e], i};
}

bool BallRoster::CountCells(float cell, float minX, float minZ, float spanX, float spanZ, double& crowding) {
    const int n = size();
    double cellsX = std::floor(double(spanX) / cell + 2.0 * kMargin) + 1.0;
    double cellsZ = std::floor(double(spanZ) / cell + 2.0 * kMargin) + 1.0;
    size_t maxCells = size_t(std::max(kMinMaxCells, kMaxCellsPerEntry * n));
    if (cellsX * cellsZ > double(maxCells)) return false;
    m_cellsX = int(cellsX);
    m_cellsZ = int(cellsZ);
    m_perMetre = 1.f / cell;
    // Bounds use a width no wider than the one positions are divided by.
    m_cellLow = float(1.0 / double(m_perMetre)) * (1.f - kSlack);
    m_originX = minX - kMargin * cell;
    m_originZ = minZ - kMargin * cell;
    const size_t cells = size_t(m_cellsX) * size_t(m_cellsZ);
    m_start.assign(cells + 1, 0);
    int placed = 0;
    double shared = 0;
    for (int i = 0; i < n; ++i) {
        if (m_x[size_t(i)] == kFar) continue;
        int c = CellAt(m_x[size_t(i)], m_z[size_t(i)]);
        if (c < 0) continue;
        // Entries already in the cell plus this one: summed over all, the squares of the counts.
        int& count = m_start[size_t(c) + 1];
        shared += 2.0 * count + 1.0;
        ++count;
        ++placed;
    }
    crowding = placed > 0 ? shared / placed : 0.0;
    return true;
}

void BallRoster::FillCells() {
    const int n = size();
    const size_t cells = m_start.size() - 1;
    for (size_t c = 0; c < cells; ++c) m_start[c + 1] += m_start[c];
    const size_t slots = size_t(m_start[cells]);
    m_grid.assign(slots + kSlotGroup - 1, Slot{kFar, kFar, kFar, -1});
    m_cursor.assign(m_start.begin(), m_start.end() - 1);
    m_cellOf.assign(size_t(n), kNotInGrid);
    m_slotOf.resize(size_t(n));
    m_offGrid.clear();
    for (int i = 0; i < n; ++i) {
        const size_t e = size_t(i);
        if (m_x[e] == kFar) continue;
        int c = CellAt(m_x[e], m_z[e]);
        m_cellOf[e] = c;
        if (c < 0) {
            m_offGrid.push_back(i);
            continue;
        }
        int slot = m_cursor[size_t(c)]++;
        m_slotOf[e] = slot;
        m_grid[size_t(slot)] = {m_x[e], m_y[e], m_z[e], i};
    }
    // Two rows' worth of steps carries an entry to any cell next to its own.
    m_maxShift = std::min(2 * m_cellsX + 2, kMaxShiftSteps);
}

void BallRoster::MakeGrid() {
    m_gridOn = false;
    const int n = size();
    m_offGrid.reserve(size_t(n));
    int targets = 0, ground = 0;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (int i = 0; i < n; ++i) {
        float x = m_x[size_t(i)], z = m_z[size_t(i)];
        if (x == kFar) continue;
        ++targets;
        if (!(std::fabs(x) <= kMaxGround && std::fabs(z) <= kMaxGround)) continue;
        if (ground++ == 0) {
            minX = maxX = x;
            minZ = maxZ = z;
        } else {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minZ = std::min(minZ, z);
            maxZ = std::max(maxZ, z);
        }
    }
    m_targets = targets;
    if (ground < kMinGridEntries || targets - ground > OffGridLimit(targets)) return;
    const float spanX = maxX - minX, spanZ = maxZ - minZ;
    // Cells holding kPerCell entries of an even crowd; along a line, kPerCell of the line each.
    float cell = std::max(std::sqrt(spanX * spanZ * kPerCell / float(ground)),
                          std::max(spanX, spanZ) * kPerCell / float(ground));
    if (!(cell >= kMinCell)) return;
    double crowding = 0;
    while (!CountCells(cell, minX, minZ, spanX, spanZ, crowding)) cell *= 1.25f;
    // Crowds in a few clumps (two blocks far apart) fill few cells: finer cells while they fit.
    for (int tries = 0; tries < 3 && crowding > kCrowded; ++tries) {
        double finer = 0;
        if (!CountCells(cell * 0.5f, minX, minZ, spanX, spanZ, finer)) {
            CountCells(cell, minX, minZ, spanX, spanZ, crowding);
            break;
        }
        cell *= 0.5f;
        crowding = finer;
    }
    if (crowding > kUseless * ground) return;
    FillCells();
    m_gridOn = true;
}

int BallRoster::Nearest(const glm::vec3& from, int count, float maxDistance, int hint) const {
    const int n = count < size() ? count : size();
    if (n <= 0) return -1;
    const float limit = maxDistance * maxDistance;
    // A search over a small part of the list reads that part rather than the grid of all of it.
    bool grid = m_gridOn && n >= kMinGridEntries && 2 * n >= size() && limit <= kMaxLimit &&
                std::fabs(from.x) <= kMaxFrom && std::fabs(from.y) <= kMaxFrom &&
                std::fabs(from.z) <= kMaxFrom;
    return grid ? NearestInGrid(from, n, limit, hint) : NearestByScan(from, n, limit);
}

int BallRoster::NearestInGrid(const glm::vec3& from, int n, float limit, int hint) const {
    const Slot* slots = m_grid.data();
    const int* start = m_start.data();
    // The scan's squared distances as bits, as the scan compares them, the entry breaking ties.
    const uint32_t limitBits = Bits(limit);
    uint64_t best = Key(limitBits, -1);
    auto consider = [&](int i) {
        float dx = m_x[size_t(i)] - from.x, dy = m_y[size_t(i)] - from.y, dz = m_z[size_t(i)] - from.z;
        uint64_t key = Key(Bits(dx * dx + dy * dy + dz * dz), i);
        best = key < best ? key : best;
    };
    for (int i : m_offGrid)
        if (i < n) consider(i);
    // Any candidate bounds the reach; the rows below then read every cell that may hold something
    // as close, so the hint changes the work, never the answer.
    if (hint >= 0 && hint < n && m_x[size_t(hint)] != kFar) consider(hint);

    const int w = m_cellsX, h = m_cellsZ;
    // Where the search stands in cells, as CellAt computes it; may be off the grid.
    const float u = (from.x - m_originX) * m_perMetre;
    const float v = (from.z - m_originZ) * m_perMetre;
    const float slack = kSlack * (float(w + h + 2) + std::fabs(u) + std::fabs(v));
    const float perCellLow = 1.f / m_cellLow;
    auto scan = [&](int cz, int cx0, int cx1) {
        best = LeastKey<kSlotGroup>(slots, start[cz * w + cx0], start[cz * w + cx1 + 1], from, n, best);
    };
    // First a candidate to measure the reach by: the cells around the search, ring by ring, until
    // one turns up. Ring k holds the cells k away from (qx, qz) along x or z, whichever is more.
    const int qx = std::clamp(Floor(std::clamp(u, -1.f, float(w))), 0, w - 1);
    const int qz = std::clamp(Floor(std::clamp(v, -1.f, float(h))), 0, h - 1);
    // With a candidate already in range the rings are not needed: ring -1 reads nothing.
    int ring = uint32_t(best >> 32) < limitBits ? -1 : 0;
    for (; ring >= 0; ++ring) {
        const int x0 = qx - ring, x1 = qx + ring, z0 = qz - ring, z1 = qz + ring;
        if (z0 >= 0) scan(z0, std::max(x0, 0), std::min(x1, w - 1));
        if (ring > 0 && z1 < h) scan(z1, std::max(x0, 0), std::min(x1, w - 1));
        for (int cz = std::max(z0 + 1, 0); ring > 0 && cz <= std::min(z1 - 1, h - 1); ++cz) {
            if (x0 >= 0) scan(cz, x0, x0);
            if (x1 < w) scan(cz, x1, x1);
        }
        if (uint32_t(best >> 32) < limitBits) break;
        // Nothing yet: on while cells are left that the range reaches. The search stands at or
        // inside each side of the square read, so the column (row) next to a side is the nearest
        // of the cells beyond it.
        auto inRange = [&](float cellsX, float cellsZ) {
            float gx = std::max(cellsX - slack, 0.f) * m_cellLow,
                  gz = std::max(cellsZ - slack, 0.f) * m_cellLow;
            return (gx * gx + gz * gz) * kShrink <= limit;
        };
        const float outX = std::max(-u, u - float(w)), outZ = std::max(-v, v - float(h));
        bool more =
            (x0 > 0 && inRange(u - float(x0), outZ)) || (x1 < w - 1 && inRange(float(x1 + 1) - u, outZ)) ||
            (z0 > 0 && inRange(outX, v - float(z0))) || (z1 < h - 1 && inRange(outX, float(z1 + 1) - v));
        if (!more) return -1;
    }
    // Row cz may hold something as close as that only within cells [lo, hi]: those whose gap along
    // x, with the row's along z, is within reach. Computed with room to spare (a cell too many is
    // read for nothing, one too few would be wrong); false when none is.
    const float reach2 = FromBits(uint32_t(best >> 32)) * (kGrow / kShrink);
    auto cellsInRow = [&](int cz, int& lo, int& hi) {
        float gz = std::max(std::max(float(cz) - v, v - float(cz) - 1.f) - slack, 0.f) * m_cellLow;
        float across2 = reach2 - gz * gz;
        if (!(across2 >= 0.f)) return false;
        float across = std::sqrt(across2) * perCellLow * kGrow + slack + kGrowCells;
        // Cells cx with cx - u <= across on the right and u - (cx + 1) <= across on the left.
        hi = std::min(Floor(std::clamp(u + across, -1.f, float(w))), w - 1);
        lo = std::max(-Floor(-std::clamp(u - 1.f - across, -1.f, float(w))), 0);
        return lo <= hi;
    };
    // Then rows outward from the search's row. Reach only shrinks away from it, so the first row
    // out of reach ends a direction; the ranges do not wait for the rows read before them.
    int lo = 0, hi = 0;
    if (cellsInRow(qz, lo, hi)) {
        // The rings read this row within ring cells of qx; reading cells twice is harmless.
        if (lo < qx - ring || hi > qx + ring) scan(qz, lo, hi);
        for (int cz = qz + 1; cz < h && cellsInRow(cz, lo, hi); ++cz) scan(cz, lo, hi);
        for (int cz = qz - 1; cz >= 0 && cellsInRow(cz, lo, hi); --cz) scan(cz, lo, hi);
    }
    return uint32_t(best >> 32) < limitBits ? int(uint32_t(best)) : -1;
}

int BallRoster::NearestByScan(const glm::vec3& from, int n, float limit) const {
    if (int(m_scratch.size()) < n) m_scratch.resize(size_t(n));
    // Squared distances are never negative, so their bit patterns order like the values: the
    // minimum is found with integer compares, which the compiler turns into vector code, and a
    // second pass finds the first entry holding it (the first in list order on a tie, exactly
    // what a front-to-back scan with a strict "closer than" keeps).
    uint32_t best;
    std::memcpy(&best, &limit, sizeof best);
    const uint32_t limitBits = best;
    const float* __restrict xs = m_x.data();
    const float* __restrict ys = m_y.data();
    const float* __restrict zs = m_z.data();
    uint32_t* __restrict d2s = m_scratch.data();
    for (int i = 0; i < n; ++i) {
        float dx = xs[i] - from.x, dy = ys[i] - from.y, dz = zs[i] - from.z;
        float d2 = dx * dx + dy * dy + dz * dz;
        uint32_t bits;
        std::memcpy(&bits, &d2, sizeof bits);
        d2s[i] = bits;
        best = bits < best ? bits : best;
    }
    if (best >= limitBits) return -1;
    for (int i = 0; i < n; ++i)
        if (d2s[i] == best) return i;
    return -1;
}

}  // namespace td
