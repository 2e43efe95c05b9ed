#include "engine/anim/clip_playback.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "engine/anim/color_target.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace td {

void SeekCursor(ClipCursor& cursor, bool loop, float t) {
    if (!std::isfinite(t) || t < 0) t = 0;
    cursor.passes = 0;
    if (loop) {
        float whole = std::floor(t);
        cursor.passes = int(std::min(whole, 1e9f));
        cursor.u = t - whole;
    } else {
        cursor.u = std::min(t, 1.f);
    }
    cursor.fresh = true;
}

namespace {
// Appends the events in (lo, hi], or [lo, hi] when inclusive.
void Collect(const ClipData& clip, float lo, float hi, bool inclusive, std::vector<const ClipEvent*>& out) {
    const auto& evs = clip.events;
    if (evs.empty()) return;
    auto it = inclusive ? std::lower_bound(evs.begin(), evs.end(), lo,
                                           [](const ClipEvent& e, float v) { return e.t < v; })
                        : std::upper_bound(evs.begin(), evs.end(), lo,
                                           [](float v, const ClipEvent& e) { return v < e.t; });
    for (; it != evs.end() && it->t <= hi; ++it) out.push_back(&*it);
}
}  // namespace

StepResult StepClipAcross(const ClipData& clip, bool loop, ClipCursor& c, float du, float* leftover,
                          std::vector<const ClipEvent*>& events) {
    if (!(du > 0)) du = 0;
    if (leftover) *leftover = 0;
    float end = c.u + du;
    if (loop) {
        if (end >= 1.f + kMaxPassesPerStep) {
            // A step far longer than the clip (a hitch, or a tiny clip): the passes beyond the
            // limit go by without their events.
            float skip = std::floor(end) - kMaxPassesPerStep;
            c.passes += int(std::min(skip, 1e9f));
            end -= skip;
            c.u = 0;
            c.fresh = true;
        }
        while (end >= 1.f) {
            Collect(clip, c.u, 1.f, c.fresh, events);
            end -= 1.f;
            c.u = 0;
            c.fresh = true;
            ++c.passes;
        }
        Collect(clip, c.u, end, c.fresh, events);
        c.u = end;
        c.fresh = false;
        return StepResult::Running;
    }
    if (end < 1.f) {
        Collect(clip, c.u, end, c.fresh, events);
        c.u = end;
        c.fresh = false;
        return StepResult::Running;
    }
    Collect(clip, c.u, 1.f, c.fresh, events);
    if (leftover) *leftover = end - 1.f;
    c.u = 1.f;
    c.fresh = false;
    return StepResult::Ended;
}

namespace {
// The component as a ColorTarget, or null. An effect is rebound each time it is shown (a spark
// every few frames at a pushing plate), asking each component of every coloured part; a failed
// runtime cast walks the component's whole class tree. Where the ColorTarget sits in an object
// is the same for every object of one concrete type, so it is worked out once per type.
ColorTarget* AsColorTarget(Component* comp) {
    struct Known {
        const std::type_info* type;
        std::ptrdiff_t offset;  // from the Component to its ColorTarget; kNone when it is none
    };
    static constexpr std::ptrdiff_t kNone = PTRDIFF_MIN;
    thread_local std::vector<Known> known;
    const std::type_info* type = &typeid(*comp);
    for (const Known& k : known)
        if (k.type == type)
            return k.offset == kNone ? nullptr
                                     : reinterpret_cast<ColorTarget*>(reinterpret_cast<char*>(comp) + k.offset);
    ColorTarget* ct = dynamic_cast<ColorTarget*>(comp);
    known.push_back({type, ct ? reinterpret_cast<char*>(ct) - reinterpret_cast<char*>(comp) : kNone});
    return ct;
}
}  // namespace

void BindTracks(GameObject* root, const ClipData& clip, std::vector<TrackBinding>& out,
                const std::function<std::string()>& who) {
    out.assign(clip.tracks.size(), TrackBinding{});
    if (!root) return;
    // Tracks come in runs on one object (its position, scale, colour...): a path the track before
    // named is not looked up again (nothing here changes the hierarchy).
    const std::string* lastPath = nullptr;
    GameObject* lastGo = nullptr;
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        const ClipTrack& tr = clip.tracks[i];
        GameObject* go = lastPath && *lastPath == tr.path ? lastGo
                         : (tr.path.empty() || tr.path == ".") ? root
                                                                : root->FindChild(tr.path);
        lastPath = &tr.path;
        lastGo = go;
        if (!go) {
            if (!tr.reportedMissing) {
                tr.reportedMissing = true;
                LogWarning(who() + ": animation '" + clip.name + "' animates '" + tr.path +
                           "', which does not exist");
            }
            continue;
        }
        out[i].object = go->Handle();
        if (tr.property == TrackProperty::Color) {
            for (auto& comp : go->components())
                if (ColorTarget* ct = AsColorTarget(comp.get())) {
                    out[i].target = comp->Handle();
                    out[i].color = ct;
                    out[i].colorStore = ct->ColorStore();
                    break;
                }
            if (out[i].target.IsNull() && !tr.reportedMissing) {
                tr.reportedMissing = true;
                LogWarning(who() + ": animation '" + clip.name + "' animates the colour of '" + tr.path +
                           "', which has no coloured renderer");
            }
        } else {
            out[i].target = go->transform()->Handle();
        }
    }
}

bool ApplyTrack(const ClipTrack& track, TrackBinding& b, float u) {
    Object* target = HandleTable::Resolve(b.target);
    return target && WriteTrack(track, b, target, u);
}

void DispatchAnimationEvent(GameObject* go, const ClipEvent& ev, const std::function<std::string()>& who) {
    if (!go) return;
    std::vector<ObjectHandle> comps;
    comps.reserve(go->components().size());
    for (auto& c : go->components()) comps.push_back(c->Handle());
    for (ObjectHandle h : comps) {
        auto* c = static_cast<Component*>(HandleTable::Resolve(h));
        if (!c || c->IsDestroying()) continue;
        try {
            if (c->InvokeEventMethod(ev.method, ev.arg)) return;
        } catch (const std::exception& e) {
            World::ReportException(c, ("animation event " + ev.method).c_str(), e.what());
            return;
        } catch (...) {
            World::ReportException(c, ("animation event " + ev.method).c_str(), "unknown exception");
            return;
        }
    }
    if (!ev.reportedNoReceiver) {
        ev.reportedNoReceiver = true;
        LogWarning(who() + ": no component accepts animation event '" + ev.method + "'");
    }
}

}  // namespace td
