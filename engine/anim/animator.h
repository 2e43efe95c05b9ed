// Animator: plays the states of a controller asset on its object and the children its tracks
// name, and calls the methods its events name on the components of its object.
//
// Rules the game relies on:
// - The frame loop advances every active and enabled animator at step 6 by dt x speed x the
//   state's speed. A disabled animator holds its state and pose. Update(dt) advances by hand
//   whether or not the animator is enabled (the effect reset uses it), once per call.
// - Play(state, layer, t) switches the layer at once; t is the normalised time (0 start,
//   1 end; a looping state takes the fraction). Without t, playing the state that is already
//   current changes nothing, and another state starts at 0. The new pose is written by the
//   next advance, which also fires the events exactly at t but none before it.
// - Events fire once per pass over their time, also when one step spans several passes;
//   they run after the pose of the step is written. An event that plays another state (or
//   rebinds) drops the rest of that step's events of the layer.
// - Speed 0 holds the pose (it is still written every frame).
// - A one-shot state with a follower writes its last pose, then hands the time it did not use
//   to the follower, within the same step.
// - Rebind(): every layer back to its default state at time 0, child paths found again, the
//   pose at time 0 written at once.
// - Deactivating the animator's object resets it to the default states (time 0), like
//   Rebind without writing the pose; disabling only the component keeps its state.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip_playback.h"
#include "engine/anim/controller.h"
#include "engine/core/component.h"

namespace td {

class AnimatorSystem;

struct AnimatorStateInfo {
    std::string name;          // "" when nothing plays (no controller)
    float normalizedTime = 0;  // passes completed + position in the pass; 0..1 for a one-shot
    float length = 0;          // seconds of one pass
    bool loop = false;
    float speed = 1;  // the state's own speed factor
    bool IsName(const std::string& n) const { return name == n; }
};

class Animator : public Component {
    TD_COMPONENT(Animator, Component)
  public:
    // Play() without a time: keep the state's time if it is already playing.
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    std::string controller;  // asset path of the controller
    float speed = 1;         // negative counts as 0

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("controller", &Animator::controller)("speed", &Animator::speed);
    }

    // A controller built in code (its path, if any, goes into `controller`).
    void SetController(std::shared_ptr<const AnimatorController> ctrl);
    // Loads the controller at `path` (logged when missing).
    void SetController(const std::string& path);
    const AnimatorController* runtimeController();

    // layer -1 is layer 0. An unknown state or layer is logged (once per name) and ignored.
    void Play(const std::string& state, int layer = -1, float normalizedTime = kKeepTime);
    void Rebind();
    // True when a step of this animator can do nothing but write poses of the current states:
    // its controller's clips have no events and no active-flag tracks, and no state hands over
    // to another. A Rebind after such a step leaves exactly what the Rebind before it left.
    bool StepOnlyPoses();
    using Component::Update;
    void Update(float dt);

    AnimatorStateInfo GetCurrentStateInfo(int layer = 0);
    bool HasState(int layer, const std::string& state);
    int layerCount();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class AnimatorSystem;
    struct LayerState {
        int state = 0;
        ClipCursor cursor;
        unsigned serial = 0;  // bumped by every Play/Rebind/reset: pending events then drop
    };
    // Whether `controller` still names the controller installed (checked every advance, as the
    // game may set it at any time); inline, the rest (loading another) is not.
    bool EnsureController() { return ControllerCurrent() ? m_controller != nullptr : LoadController(); }
    bool ControllerCurrent() const {
        return m_controller && m_pathIsControllers ? SameText(controller, m_controller->path)
                                                   : SameText(m_loadedPath, controller) && (m_controller || m_loadFailed);
    }
    // std::string's == calls the C library's memcmp, which costs more than comparing an asset
    // path of a few dozen characters here, once per animator and frame.
    static bool SameText(const std::string& a, const std::string& b) {
        const size_t n = a.size();
        if (n != b.size()) return false;
        const char* x = a.data();
        const char* y = b.data();
        auto sameWord = [&](size_t at) {
            uint64_t u, v;
            std::memcpy(&u, x + at, 8);
            std::memcpy(&v, y + at, 8);
            return u == v;
        };
        if (n < 8) return std::equal(x, x + n, y);
        for (size_t i = 0; i + 8 < n; i += 8)
            if (!sameWord(i)) return false;
        return sameWord(n - 8);  // the last eight, overlapping the words before
    }
    bool LoadController();
    void Install(std::shared_ptr<const AnimatorController> ctrl);
    void ResetLayers();
    void Advance(float dt);
    // Advance past its commonest step (several layers, events, the end of a pass).
    void AdvanceLayers(float scaled);
    // Writes the state's pose at u; false when a callback on the way changed this animator.
    // `keep` holds the controller through the callbacks (taken before the first one).
    bool WritePose(size_t layer, int state, float u, std::shared_ptr<const AnimatorController>& keep);
    // The same for the layer's state `st` (inline in the commonest step).
    bool WriteStatePose(size_t layer, const AnimatorState& st, float u,
                        std::shared_ptr<const AnimatorController>& keep);
    // WritePose for a clip whose tracks are all baked: rowA is the row of samples before u.
    void WriteBakedPose(const ClipData& clip, std::vector<TrackBinding>& bindings, const glm::vec4* rowA,
                        float blend, std::shared_ptr<const AnimatorController>& keep);
    std::string Who() const;

    struct StateBindings {
        bool bound = false;  // false: the objects are found when the state is next written
        std::vector<TrackBinding> tracks;
    };

    // What every advance reads comes first, so it shares few cache lines.
    std::shared_ptr<const AnimatorController> m_controller;
    std::vector<LayerState> m_layers;
    std::vector<StateBindings> m_bindings;  // per state id
    unsigned m_generation = 0;              // bumped when bindings or the controller change
    bool m_loadFailed = false;
    // m_loadedPath equals the controller's own path, which every animator playing it shares
    // (so checking `controller` against it reads memory that is likely in cache).
    bool m_pathIsControllers = false;
    // The system's bookkeeping: whether OnEnable has run without OnDisable, whether the system
    // lists this animator, its own system (null once gone) and the order of waking up.
    bool m_live = false;
    bool m_listed = false;
    bool m_registered = false;
    AnimatorSystem* m_system = nullptr;
    uint64_t m_order = 0;
    std::string m_loadedPath;
    std::vector<std::string> m_reported;  // unknown states and layers already logged
};

}  // namespace td
