// Tweens: move, rotate and scale transforms, or drive any float (UI fills), over a time.
//
//     Tween::MoveLocal(t, {0, 2, 0}, 0.5f).SetEase(Ease::OutBack).OnComplete([] { ... });
//     Tween::RotateLocal(t, {0, 360000, 0}, 9000, RotateMode::FastBeyond360).SetLoops(-1);
//
// Rules:
// - A tween belongs to its target (the Transform, or the owner given to Float); when the
//   target is destroyed the tween is dropped silently, without its completion callback.
// - It starts after its delay: the start value is read from the target then. It advances at
//   frame step 6 of the current world; one made while the tweens advance starts next frame.
// - The default curve is Ease::OutQuad (kDefaultEase). SetLoops(n) plays n passes
//   (-1 = endless): Restart jumps back to the start, Yoyo plays every second pass backwards,
//   Incremental starts each pass where the last one ended.
// - OnComplete runs once, after the last pass; never for a killed tween, except through
//   Kill(complete = true), which first jumps to the end value.
// - Setters apply to a tween that is still active and return the handle for chaining;
//   SetDelay and SetRelative only count before the tween has started.
//
// Rotate modes: Fast takes the shortest way to the target orientation; FastBeyond360 turns
// each Euler angle from its current value to the target (so 0 -> 720 is two full turns);
// LocalAxisAdd / WorldAxisAdd turn by the given Euler amount about the object's own / the
// parent's (world for Rotate) axes from the current orientation.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/anim/easing.h"
#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace td {

class Object;
class Transform;

enum class LoopType { Restart, Yoyo, Incremental };
enum class RotateMode { Fast, FastBeyond360, LocalAxisAdd, WorldAxisAdd };

// Refers to one tween; stays valid (and inactive) after the tween ends. Do not keep it
// across worlds.
class TweenHandle {
  public:
    TweenHandle() = default;
    // Not yet completed, killed or dropped.
    bool IsActive() const;
    // Stops the tween; with complete, jumps to the end value and runs OnComplete first.
    void Kill(bool complete = false) const;

    TweenHandle SetEase(Ease ease) const;
    TweenHandle SetDelay(float seconds) const;
    TweenHandle SetLoops(int loops, LoopType type = LoopType::Restart) const;
    TweenHandle OnComplete(std::function<void()> callback) const;
    // The target value is an offset from the start value (for rotations: added Euler angles).
    TweenHandle SetRelative(bool relative = true) const;

    // Seconds advanced since the start (delay not counted); -1 when inactive.
    float Elapsed() const;
    explicit operator bool() const { return IsActive(); }

  private:
    friend class TweenSystem;
    friend class Tween;
    uint32_t m_slot = 0;
    uint32_t m_serial = 0;  // 0 = no tween
};

class Tween {
  public:
    static TweenHandle Move(Transform* t, const glm::vec3& target, float duration);
    static TweenHandle MoveLocal(Transform* t, const glm::vec3& target, float duration);
    static TweenHandle MoveX(Transform* t, float x, float duration);
    static TweenHandle MoveY(Transform* t, float y, float duration);
    static TweenHandle MoveZ(Transform* t, float z, float duration);
    static TweenHandle MoveLocalX(Transform* t, float x, float duration);
    static TweenHandle MoveLocalY(Transform* t, float y, float duration);
    static TweenHandle MoveLocalZ(Transform* t, float z, float duration);
    static TweenHandle Rotate(Transform* t, const glm::vec3& euler, float duration,
                              RotateMode mode = RotateMode::Fast);
    static TweenHandle RotateLocal(Transform* t, const glm::vec3& euler, float duration,
                                   RotateMode mode = RotateMode::Fast);
    static TweenHandle RotateQuaternion(Transform* t, const glm::quat& target, float duration);
    static TweenHandle RotateLocalQuaternion(Transform* t, const glm::quat& target, float duration);
    static TweenHandle Scale(Transform* t, const glm::vec3& target, float duration);
    static TweenHandle Scale(Transform* t, float uniform, float duration);
    // setter(value) every step; owner (may be null: then only Kill or the end stops it) is the
    // object whose destruction drops the tween and that Kill(owner) matches.
    static TweenHandle Float(Object* owner, float from, float to, float duration,
                             std::function<void(float)> setter);

    // Kills every tween of the target (a GameObject also matches its components' tweens).
    // Returns how many were killed.
    static int Kill(Object* target, bool complete = false);
    static bool IsTweening(Object* target);

  private:
    static TweenHandle MoveAxis(Transform* t, bool world, uint8_t axis, float value, float duration);
};

// The tweens of one world.
class TweenSystem : public WorldSystem {
  public:
    explicit TweenSystem(World&) {}
    ~TweenSystem() override;
    static TweenSystem& Of(World& world);

    void Animate(float dt) override { Step(dt); }
    void Step(float dt);
    int activeCount() const { return m_active; }

  private:
    friend class TweenHandle;
    friend class Tween;
    enum class Kind : uint8_t {
        Position,
        LocalPosition,
        PositionAxis,
        LocalPositionAxis,
        Rotation,
        LocalRotation,
        Scale,
        Float
    };
    struct Data {
        uint32_t serial = 0;  // 0 = free slot
        uint32_t slot = 0;    // where it lives in m_slots
        Kind kind = Kind::Float;
        RotateMode mode = RotateMode::Fast;
        LoopType loopType = LoopType::Restart;
        Ease ease = kDefaultEase;
        bool started = false;
        bool relative = false;
        bool quatTarget = false;  // rotation given as a quaternion
        uint8_t axis = 0;
        uint64_t bornStep = 0;
        int loops = 1;
        float duration = 0;
        float delay = 0;
        double elapsed = 0;
        ObjectHandle target;
        ObjectHandle targetObject;  // the GameObject of a component target (for Kill)
        glm::vec3 from{0}, to{0};
        glm::quat qFrom{1, 0, 0, 0}, qTo{1, 0, 0, 0};
        std::function<void(float)> setter;
        std::function<void()> onComplete;
    };

    TweenHandle Create(Kind kind, Object* target, float duration);
    Data* Find(const TweenHandle& h);
    void Capture(Data& d, Transform* t);
    void ApplyAt(Data& d, Object* target, int64_t pass, float t);
    void ApplyEnd(Data& d, Object* target);
    // Frees the slot; with complete, writes the end value and calls OnComplete.
    void Finish(uint32_t slot, bool complete);
    bool TargetGone(const Data& d, Object** out) const;

    // Slot 0 is never used. A deque: a crowd's worth of tweens made in one frame (a formation
    // turning and growing) never moves the ones already running.
    std::deque<Data> m_slots{1};
    // 1 where m_slots holds a tween (serial != 0). The step skips free slots here: after a
    // war's formations the slots run to well over a thousand, a few hundred of them in use, and
    // walking the slots themselves reads a line or two of memory for each.
    std::vector<uint8_t> m_used = std::vector<uint8_t>(1, 0);
    std::vector<uint32_t> m_free;
    uint64_t m_step = 0;
    bool m_stepping = false;
    int m_active = 0;
};

}  // namespace td
