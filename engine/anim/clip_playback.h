// The pieces an Animator layer and the clip player share: where playback stands in a clip,
// stepping it forward while collecting the events it passes, finding the objects a clip's
// tracks animate, writing a pose and calling an event's method.
//
// Event rule: a step from u0 to u1 passes the events with u0 < t <= u1; right after a state is
// entered (or played at a time) the first step also passes events exactly at u0. So an event
// fires exactly once per pass over its time, however large the step, and playing a state at
// a time past an event does not fire it.
#pragma once
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/anim/color_target.h"
#include "engine/core/gameobject.h"
#include "engine/core/handle.h"
#include "engine/core/transform.h"

namespace td {

struct ClipCursor {
    float u = 0;        // normalised time within the current pass, in [0, 1]
    int passes = 0;     // passes completed by a looping clip
    bool fresh = true;  // just entered: events exactly at u are still due
};

// Sets the cursor to normalised time t (a looping clip counts whole passes, the rest is
// clamped to [0, 1]); the events at t are due.
void SeekCursor(ClipCursor& cursor, bool loop, float t);

enum class StepResult { Running, Ended };

// Advances by du (normalised; negative counts as 0) and appends the events passed, in order.
// A clip that does not loop stops at 1 and reports Ended with the unused part in *leftover.
// At most kMaxPassesPerStep passes of a looping clip fire their events in one step.
inline constexpr int kMaxPassesPerStep = 64;
// Inline for its commonest case (a step within the pass of a clip without events: most steps of
// a crowd); the rest is StepClipAcross.
inline StepResult StepClip(const ClipData& clip, bool loop, ClipCursor& cursor, float du, float* leftover,
                           std::vector<const ClipEvent*>& events);
StepResult StepClipAcross(const ClipData& clip, bool loop, ClipCursor& cursor, float du, float* leftover,
                          std::vector<const ClipEvent*>& events);

// What one track writes to, found by its path from the animated object.
struct TrackBinding {
    ObjectHandle object;  // the GameObject (active flag)
    ObjectHandle target;  // its Transform, or the component that is a ColorTarget
    // That component as a ColorTarget; used only once `target` resolves (the same object).
    ColorTarget* color = nullptr;
    glm::vec4* colorStore = nullptr;  // color->ColorStore(), found when binding
    uint32_t key = 0;  // the sampling hint of ClipTrack::Sample
};

// Finds the object of every track (the animated object for "" or "."). A missing object
// leaves a null binding (the track is skipped) and is logged once per track, naming the
// animating component by `who` (asked only then: an effect rebinds every time it is shown).
void BindTracks(GameObject* root, const ClipData& clip, std::vector<TrackBinding>& out,
                const std::function<std::string()>& who);

// Writes one track's value at normalised time u. May run OnEnable/OnDisable of other
// components (active-flag tracks); the caller re-checks its own state afterwards. A one-key
// position or scale track leaves a transform that already holds its value alone (its version
// does not move). True when the track showed or hid an object.
bool ApplyTrack(const ClipTrack& track, TrackBinding& binding, float u);
// The same with the binding's target already resolved (non-null). Inline: it runs for every
// track of every animator each frame.
[[gnu::always_inline]] inline bool WriteTrack(const ClipTrack& track, TrackBinding& binding, Object* target,
                                              float u);

// Writes a baked track's value: its two samples around the time played (`a`, `b`) blended by
// `f`. Inline, for the same reason as WriteTrack.
inline void WriteBakedTrack(const ClipTrack& track, TrackBinding& binding, Object* target, const glm::vec4& a,
                            const glm::vec4& b, float f);

// Calls the event's method on the components of `go` in order until one accepts it. When
// none does, that is logged once per event (`who()` says which animation; it is only called
// then). An exception from the method is logged and counts as handled.
void DispatchAnimationEvent(GameObject* go, const ClipEvent& ev, const std::function<std::string()>& who);

// ---- inline definitions ----

namespace detail {
// Bit for bit: writing such a value changes nothing (not even the sign of a zero).
template <class T>
inline bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace detail

inline StepResult StepClip(const ClipData& clip, bool loop, ClipCursor& c, float du, float* leftover,
                           std::vector<const ClipEvent*>& events) {
    if (!(du > 0)) du = 0;
    const float end = c.u + du;
    if (end < 1.f && clip.events.empty()) {
        if (leftover) *leftover = 0;
        c.u = end;
        c.fresh = false;
        return StepResult::Running;
    }
    return StepClipAcross(clip, loop, c, du, leftover, events);
}

inline bool WriteTrack(const ClipTrack& track, TrackBinding& b, Object* target, float u) {
    const glm::vec4 v = track.Sample(u, b.key);
    // A one-key track writes the same value every frame: a transform still holding it (most
    // often it does) is not written again. A changing value is written without reading the
    // transform first, as that read would cost more than the write.
    const bool constant = track.keys.size() == 1;
    switch (track.property) {
        case TrackProperty::Position: {
            auto* t = static_cast<Transform*>(target);
            const glm::vec3 value(v);
            if (!constant || !detail::SameBits(t->localPosition(), value)) t->SetLocalPosition(value);
            break;
        }
        case TrackProperty::Rotation:
            static_cast<Transform*>(target)->SetLocalEulerAngles(glm::vec3(v));
            break;
        case TrackProperty::Scale: {
            auto* t = static_cast<Transform*>(target);
            const glm::vec3 value(v);
            if (!constant || !detail::SameBits(t->localScale(), value)) t->SetLocalScale(value);
            break;
        }
        case TrackProperty::Active:
            if (auto* go = static_cast<GameObject*>(HandleTable::Resolve(b.object))) {
                const bool show = v.x > 0.5f;
                if (!go->IsDestroying() && go->activeSelf() != show) {
                    go->SetActive(show);
                    return true;
                }
            }
            break;
        case TrackProperty::Color:
            // The renderer found when binding; `target` resolving says it is still that one.
            if (b.color) b.color->SetColor(v);
            break;
    }
    return false;
}

inline void WriteBakedTrack(const ClipTrack& track, TrackBinding& b, Object* target, const glm::vec4& from,
                            const glm::vec4& to, float f) {
    const glm::vec4 v = from + (to - from) * f;
    switch (track.property) {
        case TrackProperty::Position:
            static_cast<Transform*>(target)->SetLocalPosition(glm::vec3(v));
            break;
        case TrackProperty::Rotation:
            // Normalised by the transform.
            static_cast<Transform*>(target)->SetLocalRotation(glm::quat(v.w, v.x, v.y, v.z));
            break;
        case TrackProperty::Scale:
            static_cast<Transform*>(target)->SetLocalScale(glm::vec3(v));
            break;
        case TrackProperty::Color:
            if (b.color) b.color->SetColor(v);
            break;
        case TrackProperty::Active:
            break;  // never baked
    }
}

}  // namespace td
