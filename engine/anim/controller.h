// Animator controllers: the states an Animator plays, grouped in layers. Each layer has its
// own current state and a default state (the first one unless named); a state is a clip
// (inline or a ".anim" asset) with a loop flag, a speed factor and optionally the state that
// follows it when it ends. Switching states is immediate (no blending). Later layers write
// over earlier ones where both animate the same property.
//
// A controller is a ".controller" file (asset kind "controller"); docs/animation.md is the
// format. It is immutable once built and shared by every Animator that plays it.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/clip.h"

namespace td {

struct AnimatorState {
    std::string name;
    std::shared_ptr<const ClipData> clip;  // never null
    bool loop = false;
    float speed = 1;  // multiplies the animator's speed
    int next = -1;    // state (in the same layer) that follows when a non-looping state ends
    int id = 0;       // index over all states of the controller
};

struct AnimatorLayer {
    std::string name;
    std::vector<AnimatorState> states;
    int defaultState = 0;

    // Index of the named state, -1 when the layer has none.
    int FindState(const std::string& stateName) const;

  private:
    friend class AnimatorController;
    std::unordered_map<std::string, int> m_index;
};

class AnimatorController : public Asset {
  public:
    const char* Kind() const override { return "controller"; }

    const std::vector<AnimatorLayer>& layers() const { return m_layers; }
    int stateCount() const { return m_stateCount; }

    // Builds a controller from JSON; throws std::runtime_error listing every problem.
    // `name` appears in the messages (the asset path when loaded from a file).
    static std::shared_ptr<AnimatorController> FromJson(const Json& j, const std::string& name);
    // Loads through the asset database, shared while anyone holds it; nullptr when missing
    // or broken (the database has logged why).
    static std::shared_ptr<const AnimatorController> Load(const std::string& assetPath);

  private:
    std::vector<AnimatorLayer> m_layers;
    int m_stateCount = 0;
};

}  // namespace td
