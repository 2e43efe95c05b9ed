// Animation: the simple clip player for small effects. It holds a list of clip assets and
// plays one at a time by name; a looping clip runs until stopped or replaced, a one-shot clip
// stops at its end and keeps its last pose. The clip's events call methods of the components
// of this object, like an Animator's.
//
// With playAutomatically, the default clip (`clip`, else the first) starts from the
// beginning every time the object becomes active. The frame loop advances active, enabled
// players at step 6; Update(dt) advances by hand.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip_playback.h"
#include "engine/core/component.h"

namespace td {

class Animation : public Component {
    TD_COMPONENT(Animation, Component)
  public:
    std::vector<std::string> clips;  // asset paths of ".anim" files
    std::string clip;                // default clip: a name or a path from `clips`; "" = the first
    bool playAutomatically = true;
    float speed = 1;  // negative counts as 0

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("clips", &Animation::clips)("clip", &Animation::clip)(
            "playAutomatically", &Animation::playAutomatically)("speed", &Animation::speed);
    }

    // Plays the default clip, or the clip of that name (the file's base name) or path, from
    // its start. False (and logged once per name) when there is no such clip.
    bool Play();
    bool Play(const std::string& name);
    // Stops playing; the pose stays where it is.
    void Stop();
    bool isPlaying() const { return m_playing >= 0; }
    bool IsPlaying(const std::string& name) const;
    // Name of the clip playing, "" when none.
    std::string currentClip() const;
    // Position in the current clip: passes completed + position in the pass.
    float normalizedTime() const;

    using Component::Update;
    void Update(float dt);

    void Awake() override;
    void OnEnable() override;

  private:
    friend class AnimatorSystem;
    void EnsureClips();
    int FindClip(const std::string& name);
    void Advance(float dt);

    struct Entry {
        std::shared_ptr<const ClipData> data;
        std::vector<TrackBinding> bindings;
        bool bound = false;
    };
    std::vector<Entry> m_entries;
    std::vector<std::string> m_loadedPaths;
    int m_playing = -1;
    ClipCursor m_cursor;
    unsigned m_serial = 0;
    bool m_registered = false;
    std::vector<std::string> m_reported;
};

}  // namespace td
