// BallRoster: this frame's picture of one side's figures, the children of the side's parent in
// child order: where each one stands and whether it can be targeted (it exists and is active).
// Every fighting figure looks for its nearest enemy every frame; reading flat arrays here instead
// of walking the enemy objects keeps a 300 against 280 fight cheap.
//
// The search does not read every entry: a uniform grid over the ground (x/z) of the targetable
// entries, made with the picture, holds them cell by cell. A search reads the cells around the
// searching figure ring by ring until it has a candidate, then, row by row outward, only the cells
// that can hold something as close. It picks exactly what a front-to-back scan of all the entries
// would (the same float squared distances, the first entry on a tie). An entry that walks into a
// nearby cell is moved there; one that walks off the grid or jumps far across it is kept in a short
// list read by every search, and the grid is made again when that list grows. Small sides, crowds
// the grid cannot split and unusual searches (huge ranges or positions) use the plain scan.
//
// The picture is exact while figures update: it is refreshed on its first use in a frame and
// whenever a figure is enabled or disabled (Touch), and a figure that moves itself updates its own
// entry (Moved). Nothing else moves a fighting figure between the physics step and the figures'
// updates. Code that teleports figures and searches again within the same frame calls Touch.
//
// Pointers handed out are valid within one call only. Main thread only.
#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"

namespace td {

class Ball;
class GameObject;

class BallRoster {
  public:
    // The roster of the figures under father, up to date; father must not be null.
    static BallRoster& Of(GameObject* father);
    // A figure was enabled or disabled: every roster refreshes before its next use.
    static void Touch();
    // A figure moved itself to pos: its entry follows when its side's roster is current.
    static void Moved(const Ball* ball, const glm::vec3& pos);
    // Forgets every roster (tests that run several worlds in one process).
    static void ResetForTests();

    int size() const { return int(m_balls.size()); }
    // The Ball of every child (null for a child without one), in child order.
    const std::vector<Ref<Ball>>& Balls() const { return m_refs; }
    Ball* BallAt(int index) const {
        return index >= 0 && index < size() ? m_refs[size_t(index)].Get() : nullptr;
    }
    // The nearest targetable figure among the first `count` entries that is closer to `from` than
    // maxDistance: its index, the first one on a tie; -1 when there is none. `hint` may name an
    // entry likely to be near (the last answer for the same searcher): it only speeds the search
    // up, the answer is the same whatever it names.
    int Nearest(const glm::vec3& from, int count, float maxDistance, int hint = -1) const;

  private:
    void Refresh(GameObject* father);
    void Rebuild(GameObject* father);
    int NearestByScan(const glm::vec3& from, int n, float limit) const;
    int NearestInGrid(const glm::vec3& from, int n, float limit, int hint) const;
    // The grid over the entries' current positions (off when the plain scan is the better search).
    void MakeGrid();
    // Sizes the grid for cells `cell` wide and counts the entries of each cell (in m_start[c + 1]);
    // false when that takes too many cells.
    bool CountCells(float cell, float minX, float minZ, float spanX, float spanZ, double& crowding);
    // Lays the counted entries out cell by cell.
    void FillCells();
    // The cell for a ground position, or kOffGrid.
    int CellAt(float x, float z) const;
    // Entry i moved: its slot follows it into its new cell, or it goes off the grid.
    void Regrid(int i);
    void SwapSlots(int a, int b);

    ObjectHandle m_father;
    std::vector<ObjectHandle> m_children;
    std::vector<Ball*> m_balls;
    std::vector<Ref<Ball>> m_refs;
    std::unordered_map<const Ball*, int> m_slots;
    std::vector<float> m_x, m_y, m_z;         // world position; far away for an entry that cannot be targeted
    mutable std::vector<uint32_t> m_scratch;  // squared distances of the last search, as their bits

    // The grid over x/z of the targetable entries: cell (cx, cz) starts cx / m_perMetre from
    // m_originX along x and cz / m_perMetre from m_originZ along z. Slots hold the entries cell by
    // cell, the cells row by row (cx fastest), so a run of cells in a row is one run of slots.
    bool m_gridOn = false;
    int m_cellsX = 0, m_cellsZ = 0;
    int m_targets = 0;   // targetable entries when the grid was made
    int m_maxShift = 0;  // the most cells an entry is carried across in Regrid
    float m_originX = 0, m_originZ = 0;
    float m_perMetre = 1;       // cells per metre, what positions are multiplied by
    float m_cellLow = 1;        // a cell's width in metres, rounded down: distance bounds use it
    std::vector<int> m_start;   // first slot of each cell; one more for the end
    std::vector<int> m_cursor;  // next free slot of each cell while the grid is filled
    // A slot: its entry's position and the entry; far away and -1 for none. Searches read whole
    // groups of kSlotGroup slots, so kSlotGroup - 1 empty slots follow the last cell.
    struct Slot {
        float x, y, z;
        int entry;
    };
    static constexpr int kSlotGroup = 4;
    std::vector<Slot> m_grid;
    std::vector<int> m_slotOf;   // per entry on the grid: its slot
    std::vector<int> m_cellOf;   // per entry: its cell, or off the grid, or no candidate
    std::vector<int> m_offGrid;  // targetable entries outside the grid, read by every search
    uint64_t m_frame = ~uint64_t(0);
    uint64_t m_epoch = ~uint64_t(0);
};

}  // namespace td
