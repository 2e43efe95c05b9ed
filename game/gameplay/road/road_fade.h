// RoadFade: keeps the road readable from the runner's camera. Only the next two rows of gates are
// drawn fully; rows further ahead are faint and come in as they move up, so the rows behind the
// next one never pile up through the glass into a jumble. Anything the camera is about to pass
// (a gate not taken, a hammer, the finish arch) fades away before it can sweep across the lens.
//
// Presentation only: it scales the alpha of the pieces' renderers from the colours the road was
// built with and puts them back exactly when a piece is fully shown again.
#pragma once
#include <vector>

#include "engine/core/ref.h"

namespace td {

class GameObject;
class MeshRenderer;
class TheRoad;

class RoadFade {
  public:
    static constexpr int kClearRows = 2;       // rows of gates drawn fully
    static constexpr float kFarAlpha = 0.22f;  // the row after them
    static constexpr float kFarthest = 0.1f;   // and the rest
    // A passed piece starts fading when it is this share of the way from the eye to the number,
    // and is gone at this one (the camera backs away from a big number, so shares, not units).
    static constexpr float kNearStart = 0.95f;
    static constexpr float kNearEnd = 0.6f;

    // A new road: its pieces are read now.
    void Attach(TheRoad* road);
    // Every frame after the camera moved. snap: no easing (a level was just prepared).
    void Tick(float dt, float cameraZ, float playerZ, bool snap = false);
    // The shown share (0..1) of a piece of the road, 1 for anything not tracked (tests).
    float ShareOf(const GameObject* piece) const;

  private:
    struct Tint {
        Ref<MeshRenderer> renderer;
        float alpha = 1;
    };
    struct Piece {
        Ref<GameObject> obj;
        bool gate = false;
        float z = 0;
        float share = 1;
        std::vector<Tint> tints;
    };
    void Apply(Piece& p, float share);

    Ref<TheRoad> m_road;
    std::vector<Piece> m_pieces;
    std::vector<float> m_rowZ;  // scratch
};

}  // namespace td
