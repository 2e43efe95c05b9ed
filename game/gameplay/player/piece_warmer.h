// PieceWarmer: brings the red pieces the number would throw off at the next obstacle or
// subtracting gate into the cache over the frames before it gets there. The pieces sit idle in
// their pool from the scene's start, and the frame of a throw shows a dozen of them at once, each
// joining the physics world: that frame waited on memory far more than it worked. Warming only
// asks the memory system for lines (ChildMonsterPools::Prefetch); nothing is read for the game or
// changed, so what it does and when is the same with or without it.
#pragma once
#include <cstddef>
#include <vector>

namespace td {

class PieceWarmer {
  public:
    // A spot starts being warmed when the number is this many frames of its run away.
    static constexpr float kLeadFrames = 32;
    // Pieces warmed a frame, and at most for one spot (the next ones the pool hands out).
    static constexpr size_t kPiecesPerFrame = 2;
    static constexpr size_t kMostPieces = 16;

    // A new road: where (along it) the number may throw pieces, and about how many.
    struct Spot {
        float z = 0;
        size_t pieces = 0;
    };
    void Attach(std::vector<Spot> spots);
    void Clear();
    // Every frame after the number moved: where it stands along (z) the road.
    void Tick(float playerZ);

    size_t spotCount() const { return m_spots.size(); }
    // How many pieces were warmed for a spot so far (tests).
    size_t WarmedOf(size_t spot) const { return spot < m_spots.size() ? m_spots[spot].next : 0; }

  private:
    struct Warming {
        float z = 0;
        size_t pieces = 0;
        size_t next = 0;  // pieces warmed so far
    };
    std::vector<Warming> m_spots;  // nearest first
    size_t m_first = 0;            // the spots before it are behind the number
    float m_lastZ = 0;
    bool m_haveZ = false;
};

}  // namespace td
