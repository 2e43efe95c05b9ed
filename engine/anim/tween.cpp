/*
 * Runs tweens: a builder in Tween creates a slot in the world's TweenSystem, and the returned
 * TweenHandle sets options on it or kills it. Step advances the slots; a tween's start value is
 * captured only when its delay is over, after which ApplyAt writes the eased value for the current
 * pass. Finish frees a slot and, on completion, applies the end value and runs the callback. Slots
 * are reused, so a handle pairs the slot with a serial number that must still match. Setters and
 * callbacks may create or kill tweens, so the code looks slots up again after calling them.
 */
#include "engine/anim/tween.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/anim/animation_system.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace td {
namespace {

uint32_t NextSerial() {
    // Process-wide, so a handle never matches a later tween, in this world or another.
    static uint32_t next = 0;
    // Zero is skipped on wrap-around because it marks a free slot and an empty handle.
    if (++next == 0) ++next;
    return next;
}

// q and -q are the same rotation. Picking the sign with a non-negative dot product makes the
// interpolation take the shorter way round.
glm::quat Shortest(const glm::quat& from, glm::quat to) {
    if (glm::dot(from, to) < 0) to = -to;
    return to;
}

// Spherical interpolation that also extrapolates (t outside [0, 1], for overshooting curves).
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
    // Rounding can push the dot product of unit quaternions slightly past 1, where acos gives NaN.
    float c = glm::clamp(glm::dot(a, b), -1.f, 1.f);
    // For nearly equal rotations sin(angle) approaches 0 and the division below loses precision; a
    // normalized straight line is close enough at this distance.
    if (c > 0.9995f) return glm::normalize(a + (b - a) * t);
    float angle = std::acos(c);
    float s = std::sin(angle);
    return glm::normalize(a * (std::sin((1 - t) * angle) / s) + b * (std::sin(t * angle) / s));
}

// q turned n times.
glm::quat Power(const glm::quat& q, int64_t n) {
    // Works on the half angle that a unit quaternion stores. For a quarter turn and n = 5 the half
    // angle 45° becomes 225°, which is a turn of 450°, the same as 90°.
    glm::quat u = glm::normalize(q);
    if (u.w < 0) u = -u;
    float half = std::acos(glm::clamp(u.w, -1.f, 1.f));
    float s = std::sin(half);
    // Without a turn there is no axis, and dividing by s would fail.
    if (s < 1e-6f || n == 0) return glm::quat(1, 0, 0, 0);
    glm::vec3 axis = glm::vec3(u.x, u.y, u.z) / s;
    // Reduced in double before the cast, so a large n does not cost the float its precision. A
    // full 2 pi of the half angle gives the same quaternion.
    float a = float(std::fmod(double(half) * double(n), 2.0 * std::numbers::pi));
    return glm::quat(std::cos(a), axis * std::sin(a));
}

TweenSystem& CurrentSystem() {
    return TweenSystem::Of(World::Current());
}

// Unlike CurrentSystem it creates nothing, so using a handle or Tween::Kill without a world or a
// system has no effect.
TweenSystem* ExistingSystem() {
    World* w = World::CurrentOrNull();
    return w ? w->GetSystem<TweenSystem>() : nullptr;
}

}  // namespace

// ---- handle -------------------------------------------------------------------------------

bool TweenHandle::IsActive() const {
    TweenSystem* s = ExistingSystem();
    return s && s->Find(*this);
}

// A handle whose tween has ended finds nothing, even if the slot now holds another tween, so a
// late Kill does no harm to that one.
void TweenHandle::Kill(bool complete) const {
    TweenSystem* s = ExistingSystem();
    if (s && s->Find(*this)) s->Finish(m_slot, complete);
}

TweenHandle TweenHandle::SetEase(Ease ease) const {
    if (TweenSystem* s = ExistingSystem())
        if (auto* d = s->Find(*this)) d->ease = ease;
    return *this;
}

// Has an effect only until the tween starts. Negative, infinite and NaN delays become 0.
TweenHandle TweenHandle::SetDelay(float seconds) const {
    if (TweenSystem* s = ExistingSystem())
        if (auto* d = s->Find(*this); d && !d->started)
            d->delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    return *this;
}

TweenHandle TweenHandle::SetLoops(int loops, LoopType type) const {
    if (TweenSystem* s = ExistingSystem())
        if (auto* d = s->Find(*this)) {
            // Any negative count means endless and is stored as -1; 0 counts as one pass.
            d->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
            d->loopType = type;
        }
    return *this;
}

TweenHandle TweenHandle::OnComplete(std::function<void()> callback) const {
    if (TweenSystem* s = ExistingSystem())
        if (auto* d = s->Find(*this)) d->onComplete = std::move(callback);
    return *this;
}

// Ignored after the start, because Capture has by then already turned a relative target into an
// absolute one.
TweenHandle TweenHandle::SetRelative(bool relative) const {
    if (TweenSystem* s = ExistingSystem())
        if (auto* d = s->Find(*this); d && !d->started) d->relative = relative;
    return *this;
}

// Time spent in the delay is not counted. The result is -1 once the tween is gone.
float TweenHandle::Elapsed() const {
    TweenSystem* s = ExistingSystem();
    auto* d = s ? s->Find(*this) : nullptr;
    return d ? float(d->elapsed) : -1.f;
}

// ---- system -------------------------------------------------------------------------------

TweenSystem::~TweenSystem() = default;

TweenSystem& TweenSystem::Of(World& world) {
    if (auto* s = world.GetSystem<TweenSystem>()) return *s;
    TweenSystem& s = world.OwnSystem<TweenSystem>();
    AnimatorSystem::Of(world);
    return s;
}

// The pointer is good only until the next Create, which may grow m_slots and move its contents.
TweenSystem::Data* TweenSystem::Find(const TweenHandle& h) {
    if (h.m_serial == 0 || h.m_slot >= m_slots.size()) return nullptr;
    Data& d = m_slots[h.m_slot];
    return d.serial == h.m_serial ? &d : nullptr;
}

TweenHandle TweenSystem::Create(Kind kind, Object* target, float duration) {
    uint32_t slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        slot = uint32_t(m_slots.size());
        m_slots.emplace_back();
        m_used.push_back(0);
    }
    m_used[slot] = 1;
    Data& d = m_slots[slot];
    d = Data{};
    d.serial = NextSerial();
    d.slot = slot;
    d.kind = kind;
    d.duration = std::isfinite(duration) && duration > 0 ? duration : 0;
    // Keeps a tween made by a setter or callback during Step from being advanced in that same
    // step, should its slot still lie ahead of the loop.
    d.bornStep = m_stepping ? m_step : 0;
    if (target) {
        d.target = target->Handle();
        // Remembering the component's game object lets Tween::Kill and IsTweening find the tween
        // through either one.
        if (auto* c = dynamic_cast<Component*>(target); c && c->gameObject())
            d.targetObject = c->gameObject()->Handle();
    }
    ++m_active;
    TweenHandle h;
    h.m_slot = slot;
    h.m_serial = d.serial;
    return h;
}

// A null handle means a Float tween without an owner, which is never gone. An object already
// marked for destruction counts as gone although its handle still resolves.
bool TweenSystem::TargetGone(const Data& d, Object** out) const {
    *out = nullptr;
    if (d.target.IsNull()) return false;
    Object* o = HandleTable::Resolve(d.target);
    if (!o || o->IsDestroying()) return true;
    *out = o;
    return false;
}

// Runs once per tween, when it starts or is completed early, so movement during the delay shifts
// the start. A relative target becomes absolute here: from 3 with an offset of 2 it is 5.
void TweenSystem::Capture(Data& d, Transform* t) {
    d.started = true;
    if (!t) return;  // a Float tween has its start value already
    switch (d.kind) {
        case Kind::Position:
            d.from = t->position();
            if (d.relative) d.to += d.from;
            break;
        case Kind::LocalPosition:
            d.from = t->localPosition();
            if (d.relative) d.to += d.from;
            break;
        case Kind::PositionAxis:
        case Kind::LocalPositionAxis: {
            glm::vec3 p = d.kind == Kind::PositionAxis ? t->position() : t->localPosition();
            // Axis tweens keep their single number in the x component of from and to, whichever
            // axis they drive.
            d.from.x = p[d.axis];
            if (d.relative) d.to.x += d.from.x;
            break;
        }
        case Kind::Scale:
            d.from = t->localScale();
            if (d.relative) d.to += d.from;
            break;
        case Kind::Rotation:
        case Kind::LocalRotation: {
            glm::quat q = d.kind == Kind::Rotation ? t->rotation() : t->localRotation();
            d.qFrom = q;
            if (d.quatTarget) {
                d.qTo = Shortest(q, d.relative ? q * d.qTo : d.qTo);
            } else if (d.mode == RotateMode::Fast) {
                d.qTo = Shortest(q, d.relative ? q * EulerToQuat(d.to) : EulerToQuat(d.to));
            } else if (d.mode == RotateMode::FastBeyond360) {
                // Stays in Euler angles so that a target of 720 degrees makes two full turns;
                // quaternions would lose them. The two remaining modes need only qFrom, since
                // their target is an amount to add.
                d.from = QuatToEuler(q);
                if (d.relative) d.to += d.from;
            }
            break;
        }
        case Kind::Float:
            break;
    }
}

void TweenSystem::ApplyAt(Data& d, Object* target, int64_t pass, float t) {
    // Yoyo runs odd passes backwards: t = 0.25 in pass 1 is eased as 0.75.
    const bool backwards = d.loopType == LoopType::Yoyo && (pass & 1);
    const float e = EaseValue(d.ease, backwards ? 1 - t : t);
    const int64_t whole = d.loopType == LoopType::Incremental ? pass : 0;
    // Incremental passes build on each other: from 0 to 10, pass 2 at an eased 0.5 gives k = 2.5
    // and the value 25. For other loop types k is just e.
    const float k = float(whole) + e;
    if (d.kind == Kind::Float) {
        const float value = d.from.x + (d.to.x - d.from.x) * k;
        // Copied first, because d may no longer be valid once the setter has run.
        const uint32_t slot = d.slot, serial = d.serial;
        // Moved out while it runs: the setter may make or kill tweens (and so move the slots).
        std::function<void(float)> setter = std::move(d.setter);
        bool ok = true;
        try {
            if (setter) setter(value);
        } catch (const std::exception& ex) {
            LogError(std::string("tween: exception in a value setter: ") + ex.what());
            ok = false;
        } catch (...) {
            LogError("tween: exception in a value setter");
            ok = false;
        }
        // The setter goes back only if the same tween still holds the slot. One that threw ends
        // its tween without OnComplete.
        if (slot < m_slots.size() && m_slots[slot].serial == serial) {
            m_slots[slot].setter = std::move(setter);
            if (!ok) Finish(slot, false);
        }
        return;
    }
    auto* tr = static_cast<Transform*>(target);
    switch (d.kind) {
        case Kind::Position:
            tr->SetPosition(d.from + (d.to - d.from) * k);
            break;
        case Kind::LocalPosition:
            tr->SetLocalPosition(d.from + (d.to - d.from) * k);
            break;
        case Kind::PositionAxis: {
            // Reads the current position and replaces one component, so tweens on different axes
            // of the same transform can run together.
            glm::vec3 p = tr->position();
            p[d.axis] = d.from.x + (d.to.x - d.from.x) * k;
            tr->SetPosition(p);
            break;
        }
        case Kind::LocalPositionAxis: {
            glm::vec3 p = tr->localPosition();
            p[d.axis] = d.from.x + (d.to.x - d.from.x) * k;
            tr->SetLocalPosition(p);
            break;
        }
        case Kind::Scale:
            tr->SetLocalScale(d.from + (d.to - d.from) * k);
            break;
        case Kind::Rotation:
        case Kind::LocalRotation: {
            glm::quat q;
            if (d.quatTarget || d.mode == RotateMode::Fast) {
                q = Slerp(d.qFrom, d.qTo, e);
                // Slerp covers one pass; finished Incremental passes are added as whole turns of
                // the difference between start and end.
                if (whole) q = Power(d.qTo * glm::inverse(d.qFrom), whole) * q;
            } else if (d.mode == RotateMode::FastBeyond360) {
                q = EulerToQuat(d.from + (d.to - d.from) * k);
            } else if (d.mode == RotateMode::LocalAxisAdd) {
                // Multiplying on the right turns about the object's own axes; the branch below
                // multiplies on the left and turns about the outer axes.
                q = d.qFrom * EulerToQuat(d.to * k);
            } else {
                q = EulerToQuat(d.to * k) * d.qFrom;
            }
            if (d.kind == Kind::Rotation)
                tr->SetRotation(q);
            else
                tr->SetLocalRotation(q);
            break;
        }
        case Kind::Float:
            break;
    }
}

// Applies the end of the last pass, or of the current one for endless loops. Three loops give pass
// 2; a Yoyo of two loops ends in pass 1, which is backwards, and so back at the start value.
void TweenSystem::ApplyEnd(Data& d, Object* target) {
    int64_t pass = 0;
    if (d.loops > 0)
        pass = d.loops - 1;
    else if (d.duration > 0)
        pass = int64_t(std::floor(d.elapsed / d.duration));
    ApplyAt(d, target, pass, 1.f);
}

void TweenSystem::Finish(uint32_t slot, bool complete) {
    const uint32_t serial = m_slots[slot].serial;
    if (serial == 0) return;
    if (complete) {
        Data& d = m_slots[slot];
        Object* target = nullptr;
        if (!TargetGone(d, &target)) {
            // A tween completed before its start has no start value yet, and a relative target
            // could not be resolved without one.
            if (!d.started) Capture(d, static_cast<Transform*>(d.kind == Kind::Float ? nullptr : target));
            ApplyEnd(d, target);
        }
        if (m_slots[slot].serial != serial) return;  // the setter finished it already
    }
    // The callback is moved out and the slot freed before it runs, so it sees its own tween as
    // inactive and may create new ones, even in this slot.
    std::function<void()> callback = complete ? std::move(m_slots[slot].onComplete) : nullptr;
    m_slots[slot] = Data{};
    m_used[slot] = 0;
    m_free.push_back(slot);
    --m_active;
    if (!callback) return;
    try {
        callback();
    } catch (const std::exception& ex) {
        LogError(std::string("tween: exception in OnComplete: ") + ex.what());
    } catch (...) {
        LogError("tween: exception in OnComplete");
    }
}

void TweenSystem::Step(float dt) {
    // A negative, infinite or NaN step counts as 0.
    const double step = std::isfinite(dt) && dt > 0 ? dt : 0;
    ++m_step;
    m_stepping = true;
    // Taken before the loop, so slots that callbacks append wait for the next step.
    const size_t n = m_slots.size();
    for (uint32_t i = 1; i < n; ++i) {
        // Free slots come in long runs (a formation's tweens done): eight at a time.
        if ((i & 7) == 0 && size_t(i) + 8 <= n) {
            uint64_t eight;
            std::memcpy(&eight, m_used.data() + i, sizeof eight);
            if (eight == 0) {
                // Together with the loop's own increment this moves on by eight.
                i += 7;
                continue;
            }
        }
        if (!m_used[i]) continue;
        Data& d = m_slots[i];
        if (d.bornStep == m_step) continue;
        Object* target = nullptr;
        if (TargetGone(d, &target)) {  // dropped silently, as if never made
            m_slots[i] = Data{};
            m_used[i] = 0;
            m_free.push_back(i);
            --m_active;
            continue;
        }
        double advance = step;
        if (!d.started) {
            d.delay -= float(step);
            if (d.delay > 0) continue;
            // The part of the step beyond the delay counts as running time: a delay of 0.1 and a
            // step of 0.25 leave 0.15.
            advance = -double(d.delay);
            d.delay = 0;
            Capture(d, d.kind == Kind::Float ? nullptr : static_cast<Transform*>(target));
        }
        d.elapsed += advance;
        // A tween of zero duration with a finite loop count finishes here in the step in which it
        // starts. Finish writes the exact end value, however far the step overshot.
        if (d.loops > 0 && d.elapsed >= double(d.duration) * d.loops) {
            Finish(i, true);
            continue;
        }
        if (d.duration <= 0) {  // endless loops of nothing: hold the end value
            ApplyAt(d, target, 0, 1.f);
            continue;
        }
        // With a duration of 2 and 5 seconds elapsed this is pass 2 at t = 0.5. A long step may
        // skip whole passes.
        const double passes = std::floor(d.elapsed / d.duration);
        const float t = float((d.elapsed - passes * d.duration) / d.duration);
        ApplyAt(d, target, int64_t(passes), t);
    }
    m_stepping = false;
}

// ---- builders -----------------------------------------------------------------------------

TweenHandle Tween::Move(Transform* t, const glm::vec3& target, float duration) {
    assert(t && "Tween::Move needs a transform");
    if (!t) return {};
    auto& s = CurrentSystem();
    TweenHandle h = s.Create(TweenSystem::Kind::Position, t, duration);
    s.Find(h)->to = target;
    return h;
}

TweenHandle Tween::MoveLocal(Transform* t, const glm::vec3& target, float duration) {
    assert(t && "Tween::MoveLocal needs a transform");
    if (!t) return {};
    auto& s = CurrentSystem();
    TweenHandle h = s.Create(TweenSystem::Kind::LocalPosition, t, duration);
    s.Find(h)->to = target;
    return h;
}

TweenHandle Tween::MoveX(Transform* t, float x, float duration) {
    return MoveAxis(t, true, 0, x, duration);
}
TweenHandle Tween::MoveY(Transform* t, float y, float duration) {
    return MoveAxis(t, true, 1, y, duration);
}
TweenHandle Tween::MoveZ(Transform* t, float z, float duration) {
    return MoveAxis(t, true, 2, z, duration);
}
TweenHandle Tween::MoveLocalX(Transform* t, float x, float duration) {
    return MoveAxis(t, false, 0, x, duration);
}
TweenHandle Tween::MoveLocalY(Transform* t, float y, float duration) {
    return MoveAxis(t, false, 1, y, duration);
}
TweenHandle Tween::MoveLocalZ(Transform* t, float z, float duration) {
    return MoveAxis(t, false, 2, z, duration);
}

TweenHandle Tween::Rotate(Transform* t, const glm::vec3& euler, float duration, RotateMode mode) {
    assert(t && "Tween::Rotate needs a transform");
    if (!t) return {};
    auto& s = CurrentSystem();
    TweenHandle h = s.Create(TweenSystem::Kind::Rotation, t, duration);
    auto* d = s.Find(h);
    d->to = euler;
    d->mode = mode;
    return h;
}

TweenHandle Tween::RotateLocal(Transform* t, const glm::vec3& euler, float duration, RotateMode mode) {
    assert(t && "Tween::RotateLocal needs a transform");
    if (!t) return {};
    auto& s = CurrentSystem();
    TweenHandle h = s.Create(TweenSystem::Kind::LocalRotation, t, duration);
    auto* d = s.Find(h);
    d->to = euler;
    d->mode = mode;
    return h;
}

TweenHandle Tween::RotateQuaternion(Transform* t, const glm::quat& target, float duration) {
    assert(t && "Tween::RotateQuaternion needs a transform");
    if (!t) return {};
    auto& s = CurrentSystem();
    TweenHandle h = s.Create(TweenSystem::Kind::Rotation, t, duration);
    auto* d = s.Find(h);
    // Slerp and Power treat their inputs as unit quaternions.
    d->qTo = glm::normalize(target);
    d->quatTarget = true;
    return h;
}

TweenHandle Tween::RotateLocalQuaternion(Transform* t, const glm::quat& target, float duration) {
    assert(t && "Tween::RotateLocalQuaternion needs a transform");
    if (!t) return {};
    auto& s = CurrentSystem();
    TweenHandle h = s.Create(TweenSystem::Kind::LocalRotation, t, duration);
    auto* d = s.Find(h);
    d->qTo = glm::normalize(target);
    d->quatTarget = true;
    return h;
}

TweenHandle Tween::Scale(Transform* t, const glm::vec3& target, float duration) {
    assert(t && "Tween::Scale needs a transform");
    if (!t) return {};
    auto& s = CurrentSystem();
    TweenHandle h = s.Create(TweenSystem::Kind::Scale, t, duration);
    s.Find(h)->to = target;
    return h;
}

TweenHandle Tween::Scale(Transform* t, float uniform, float duration) {
    return Scale(t, glm::vec3(uniform), duration);
}

// The start value is given here, so nothing is captured later. With an owner the tween is dropped
// when the owner is destroyed; a null owner leaves it running until it ends or is killed.
TweenHandle Tween::Float(Object* owner, float from, float to, float duration,
                         std::function<void(float)> setter) {
    auto& s = CurrentSystem();
    TweenHandle h = s.Create(TweenSystem::Kind::Float, owner, duration);
    auto* d = s.Find(h);
    d->from.x = from;
    d->to.x = to;
    d->setter = std::move(setter);
    return h;
}

int Tween::Kill(Object* target, bool complete) {
    TweenSystem* s = ExistingSystem();
    if (!s || !target) return 0;
    const ObjectHandle h = target->Handle();
    // Matches first: completion callbacks may make new tweens for the same target.
    std::vector<TweenHandle> matches;
    for (uint32_t i = 1; i < s->m_slots.size(); ++i) {
        const auto& d = s->m_slots[i];
        if (d.serial != 0 && (d.target == h || d.targetObject == h)) {
            TweenHandle th;
            th.m_slot = i;
            th.m_serial = d.serial;
            matches.push_back(th);
        }
    }
    int killed = 0;
    // Each handle is checked again, since the callback of an earlier match may have killed a later
    // one; such a tween is not counted.
    for (auto& th : matches)
        if (s->Find(th)) {
            s->Finish(th.m_slot, complete);
            ++killed;
        }
    return killed;
}

// Tweens still waiting out their delay count as well.
bool Tween::IsTweening(Object* target) {
    TweenSystem* s = ExistingSystem();
    if (!s || !target) return false;
    const ObjectHandle h = target->Handle();
    for (uint32_t i = 1; i < s->m_slots.size(); ++i) {
        const auto& d = s->m_slots[i];
        if (d.serial != 0 && (d.target == h || d.targetObject == h)) return true;
    }
    return false;
}

// Shared by the six single-axis builders; world picks between the world and the local position,
// and axis is 0, 1 or 2 for x, y or z.
TweenHandle Tween::MoveAxis(Transform* t, bool world, uint8_t axis, float value, float duration) {
    assert(t && "Tween::Move<axis> needs a transform");
    if (!t) return {};
    auto& s = CurrentSystem();
    TweenHandle h =
        s.Create(world ? TweenSystem::Kind::PositionAxis : TweenSystem::Kind::LocalPositionAxis, t, duration);
    auto* d = s.Find(h);
    d->axis = axis;
    d->to.x = value;
    return h;
}

}  // namespace td
