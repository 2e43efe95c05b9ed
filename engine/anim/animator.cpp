#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/anim/animation_system.h"
#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace td {

std::string Animator::Who() const {
    return Describe() + " (" + (controller.empty() ? "no controller" : controller) + ")";
}

void Animator::Awake() {
    if (!m_registered) {
        m_registered = true;
        AnimatorSystem::Of(World::Current()).Register(this);
    }
    EnsureController();
}

void Animator::OnEnable() {
    if (m_system) m_system->SetLive(this, true);
}

void Animator::OnDisable() {
    if (m_system) m_system->SetLive(this, false);
    // The object went inactive (not just this component): start over when it comes back.
    if (gameObject() && !gameObject()->activeInHierarchy()) ResetLayers();
}

void Animator::SetController(std::shared_ptr<const AnimatorController> ctrl) {
    controller = ctrl ? ctrl->path : std::string();
    m_loadedPath = controller;
    m_loadFailed = !ctrl;
    Install(std::move(ctrl));
}

void Animator::SetController(const std::string& path) {
    controller = path;
    EnsureController();
}

const AnimatorController* Animator::runtimeController() {
    EnsureController();
    return m_controller.get();
}

bool Animator::LoadController() {
    m_loadedPath = controller;
    m_loadFailed = false;
    std::shared_ptr<const AnimatorController> ctrl;
    if (!controller.empty()) {
        ctrl = AnimatorController::Load(controller);
        if (!ctrl)
            LogError(Describe() + ": animator controller '" + controller + "' was not found or is broken");
    }
    m_loadFailed = !ctrl;
    Install(std::move(ctrl));
    return m_controller != nullptr;
}

void Animator::Install(std::shared_ptr<const AnimatorController> ctrl) {
    m_controller = std::move(ctrl);
    ++m_generation;
    m_layers.assign(m_controller ? m_controller->layers().size() : 0, LayerState{});
    m_pathIsControllers = m_controller && m_controller->path == m_loadedPath;
    m_bindings.assign(m_controller ? size_t(m_controller->stateCount()) : 0, {});
    ResetLayers();
}

void Animator::ResetLayers() {
    if (!m_controller) return;
    for (size_t i = 0; i < m_layers.size(); ++i) {
        LayerState& l = m_layers[i];
        l.state = m_controller->layers()[i].defaultState;
        l.cursor = ClipCursor{};
        ++l.serial;
    }
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
    if (!EnsureController()) {
        std::string key = "\n" + state;
        if (std::find(m_reported.begin(), m_reported.end(), key) == m_reported.end()) {
            m_reported.push_back(key);
            LogWarning(Who() + ": cannot play '" + state + "' without a controller");
        }
        return;
    }
    size_t li = layer < 0 ? 0 : size_t(layer);
    int s = li < m_layers.size() ? m_controller->layers()[li].FindState(state) : -1;
    if (s < 0) {
        std::string key = std::to_string(li) + "/" + state;
        if (std::find(m_reported.begin(), m_reported.end(), key) == m_reported.end()) {
            m_reported.push_back(key);
            if (li >= m_layers.size())
                LogWarning(Who() + ": no layer " + std::to_string(li) + " to play '" + state + "' on");
            else
                LogWarning(Who() + ": layer " + std::to_string(li) + " has no state '" + state + "'");
        }
        return;
    }
    LayerState& l = m_layers[li];
    if (normalizedTime == kKeepTime) {
        if (l.state == s) return;
        normalizedTime = 0;
    }
    l.state = s;
    SeekCursor(l.cursor, m_controller->layers()[li].states[size_t(s)].loop, normalizedTime);
    ++l.serial;
}

void Animator::Rebind() {
    if (!EnsureController()) return;
    ++m_generation;
    for (StateBindings& b : m_bindings) b.bound = false;
    ResetLayers();
    const ObjectHandle self = Handle();
    auto keep = m_controller;
    for (size_t li = 0; li < m_layers.size(); ++li) {
        WritePose(li, m_layers[li].state, 0, keep);
        if (!HandleTable::Resolve(self) || m_controller != keep) return;
    }
}

bool Animator::StepOnlyPoses() {
    if (!EnsureController()) return false;
    for (const AnimatorLayer& layer : m_controller->layers())
        for (const AnimatorState& st : layer.states) {
            if (st.next >= 0 || !st.clip->events.empty()) return false;
            for (const ClipTrack& track : st.clip->tracks)
                if (track.property == TrackProperty::Active) return false;
        }
    return true;
}

void Animator::Update(float dt) {
    Advance(dt);
}

bool Animator::WritePose(size_t li, int state, float u, std::shared_ptr<const AnimatorController>& keep) {
    return WriteStatePose(li, m_controller->layers()[li].states[size_t(state)], u, keep);
}

// Inline into the one-layer step of Advance, which most animators of a frame take.
[[gnu::always_inline]] inline bool Animator::WriteStatePose(size_t li, const AnimatorState& st, float u,
                                                            std::shared_ptr<const AnimatorController>& keep) {
    const size_t id = size_t(st.id);
    StateBindings& sb = m_bindings[id];
    if (!sb.bound) {
        BindTracks(gameObject(), *st.clip, sb.tracks, [this] { return Who(); });
        sb.bound = true;
    }
    const unsigned gen = m_generation, serial = m_layers[li].serial;
    const ClipData& clip = *st.clip;
    std::vector<TrackBinding>& bindings = sb.tracks;
    const ObjectHandle self = Handle();
    // Tracks mostly animate one child: it is resolved once while no other code runs between
    // the writes (transform writes run none; showing, hiding and colouring may).
    ObjectHandle resolvedHandle;
    Object* resolved = nullptr;
    // A baked clip: the two rows of samples around u and the blend between them.
    const size_t trackCount = clip.tracks.size();
    const glm::vec4* rowA = nullptr;
    float blend = 0;
    if (clip.bake > 0 && clip.bakedPoses.size() == size_t(clip.bake + 1) * trackCount) {
        const float x = std::clamp(u, 0.f, 1.f) * float(clip.bake);
        const size_t row = std::min(size_t(x), size_t(clip.bake - 1));
        blend = x - float(row);
        rowA = clip.bakedPoses.data() + row * trackCount;
    }
    if (rowA && clip.allBaked) {
        WriteBakedPose(clip, bindings, rowA, blend, keep);
        return true;
    }
    for (size_t i = 0; i < trackCount; ++i) {
        const ClipTrack& track = clip.tracks[i];
        TrackBinding& b = bindings[i];
        if (!resolved || !(b.target == resolvedHandle)) {
            resolved = HandleTable::Resolve(b.target);
            resolvedHandle = b.target;
            if (!resolved) continue;
        }
        const TrackProperty property = track.property;
        const bool baked = rowA && clip.IsBaked(track);
        if (property == TrackProperty::Position || property == TrackProperty::Rotation ||
            property == TrackProperty::Scale) {
            if (baked)
                WriteBakedTrack(track, b, resolved, rowA[i], rowA[i + trackCount], blend);
            else
                WriteTrack(track, b, resolved, u);
            continue;
        }
        // Other components' code runs from here on; it may replace the controller this clip
        // belongs to, so it is held.
        if (!keep) keep = m_controller;
        if (baked) {
            WriteBakedTrack(track, b, resolved, rowA[i], rowA[i + trackCount], blend);
            resolved = nullptr;
            continue;
        }
        const bool shown = WriteTrack(track, b, resolved, u);
        resolved = nullptr;
        // Showing or hiding an object runs other components, which may replay, rebind or drop us.
        if (shown && (!HandleTable::Resolve(self) || gen != m_generation || m_layers[li].serial != serial))
            return false;
    }
    return true;
}

void Animator::WriteBakedPose(const ClipData& clip, std::vector<TrackBinding>& bindings, const glm::vec4* rowA,
                              float blend, std::shared_ptr<const AnimatorController>& keep) {
    // The values the track loop writes, a part's pose in one write: no active flags, so nothing
    // is shown or hidden on the way.
    const size_t trackCount = clip.tracks.size();
    const glm::vec4* rowB = rowA + trackCount;
    auto at = [&](uint32_t i) { return BlendKeys(rowA[i], rowB[i], blend); };
    constexpr uint32_t none = ClipData::kNoTrack;
    const TrackBinding* const bound = bindings.data();
    for (const ClipData::BakedWrite& w : clip.bakedWrites) {
        const TrackBinding& b = bound[w.track];
        Object* target = HandleTable::Resolve(b.target);
        if (!target) continue;
        if (w.full) {
            // A part's whole pose, the commonest write: no track to skip. The rotation is
            // normalised by the transform.
            const glm::vec4 rv = at(w.rotation);
            static_cast<Transform*>(target)->SetLocalPose(at(w.position), glm::quat(rv.w, rv.x, rv.y, rv.z),
                                                          at(w.scale));
            continue;
        }
        if (w.color) {
            // A colour that is only stored runs no other code.
            if (b.colorStore) {
                *b.colorStore = at(w.track);
                continue;
            }
            // A colour target is another component's code: the controller is held.
            if (!keep) keep = m_controller;
            if (b.color) b.color->SetColor(at(w.track));
            continue;
        }
        glm::vec3 p(0), s(1);
        glm::quat q(1, 0, 0, 0);
        if (w.position != none) p = glm::vec3(at(w.position));
        if (w.rotation != none) {
            const glm::vec4 v = at(w.rotation);
            q = glm::quat(v.w, v.x, v.y, v.z);  // normalised by the transform
        }
        if (w.scale != none) s = glm::vec3(at(w.scale));
        static_cast<Transform*>(target)->SetLocalPose(w.position != none ? &p : nullptr,
                                                      w.rotation != none ? &q : nullptr,
                                                      w.scale != none ? &s : nullptr);
    }
}

void Animator::Advance(float dt) {
    if (!EnsureController()) return;
    const AnimatorController* const ctrl = m_controller.get();
    const float scaled = (std::isfinite(dt) && dt > 0 ? dt : 0) * (speed > 0 ? speed : 0);
    if (ctrl->layers().size() == 1) {
        // Most animators (a crowd's, an effect's): one layer whose step stays within the pass of
        // a clip without events. What the loop below does then: step, write the pose, no more.
        LayerState& l = m_layers[0];
        const AnimatorState& st = ctrl->layers()[0].states[size_t(l.state)];
        float du = scaled * st.speed / st.clip->length;
        if (!(du > 0)) du = 0;
        const float end = l.cursor.u + du;
        if (end < 1.f && st.clip->events.empty()) {
            l.cursor.u = end;
            l.cursor.fresh = false;
            std::shared_ptr<const AnimatorController> keep;
            WriteStatePose(0, st, end, keep);
            return;
        }
    }
    AdvanceLayers(scaled);
}

void Animator::AdvanceLayers(float scaled) {
    const ObjectHandle self = Handle();
    // Held from the first callback on (active-flag tracks, events), which may replace the
    // controller. Until one runs, nothing but this animator touches its state.
    std::shared_ptr<const AnimatorController> keep;
    const AnimatorController* const ctrl = m_controller.get();
    auto changed = [&] { return keep && (!HandleTable::Resolve(self) || m_controller != keep); };
    std::vector<const ClipEvent*> events;
    std::vector<int> eventStates;  // the state each event belongs to, for its log line
    for (size_t li = 0; li < ctrl->layers().size(); ++li) {
        if (changed()) return;
        const AnimatorLayer& layer = ctrl->layers()[li];
        events.clear();
        eventStates.clear();
        float seconds = scaled;
        bool interrupted = false;
        for (int chain = 0;; ++chain) {
            LayerState& l = m_layers[li];
            const AnimatorState& st = layer.states[size_t(l.state)];
            float leftover = 0;
            StepResult r = StepClip(*st.clip, st.loop, l.cursor, seconds * st.speed / st.clip->length,
                                    &leftover, events);
            if (eventStates.size() != events.size()) eventStates.resize(events.size(), l.state);
            // A one-shot state hands over to its follower with the time it did not use (a
            // bounded chain per step, so states that follow each other cannot spin). Its end
            // pose is written first: what it leaves on properties the follower does not
            // animate is its last key, however far the step jumped.
            if (r != StepResult::Ended || st.next < 0 || chain >= 16) break;
            if (!WritePose(li, l.state, 1.f, keep)) {
                interrupted = true;
                break;
            }
            seconds = st.speed > 0 ? leftover * st.clip->length / st.speed : 0;
            m_layers[li].state = st.next;
            m_layers[li].cursor = ClipCursor{};
        }
        if (keep && !HandleTable::Resolve(self)) return;
        if (interrupted || changed()) continue;
        const unsigned serial = m_layers[li].serial;
        if (!WritePose(li, m_layers[li].state, m_layers[li].cursor.u, keep) || events.empty()) continue;
        if (!keep) keep = m_controller;
        for (size_t e = 0; e < events.size(); ++e) {
            if (!HandleTable::Resolve(self) || m_controller != keep || m_layers[li].serial != serial) break;
            const std::string& stateName = layer.states[size_t(eventStates[e])].name;
            DispatchAnimationEvent(gameObject(), *events[e],
                                   [&] { return Who() + " state '" + stateName + "'"; });
        }
    }
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) {
    AnimatorStateInfo info;
    size_t li = layer < 0 ? 0 : size_t(layer);
    if (!EnsureController() || li >= m_layers.size()) return info;
    const LayerState& l = m_layers[li];
    const AnimatorState& st = m_controller->layers()[li].states[size_t(l.state)];
    info.name = st.name;
    info.length = st.clip->length;
    info.loop = st.loop;
    info.speed = st.speed;
    info.normalizedTime = float(l.cursor.passes) + l.cursor.u;
    return info;
}

bool Animator::HasState(int layer, const std::string& state) {
    size_t li = layer < 0 ? 0 : size_t(layer);
    return EnsureController() && li < m_layers.size() && m_controller->layers()[li].FindState(state) >= 0;
}

int Animator::layerCount() {
    EnsureController();
    return int(m_layers.size());
}

}  // namespace td
