// Shared pieces of the animation tests: a world with the animation fixtures as an asset
// overlay, a small rig of named children, and a component that records the animation
// events it receives.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/color_target.h"
#include "engine/anim/event_methods.h"
#include "engine/anim/install.h"
#include "engine/assets/asset_database.h"
#include "engine/core/world.h"

namespace animtest {

using namespace td;

// The modules the fixture uses, installed before its members replace any factory:
// the animation components and asset kinds.
struct AnimTestModules {
    AnimTestModules() { InstallAnimComponents(); }
};

class AnimTest : public ::testing::Test, private AnimTestModules {
  protected:
    void SetUp() override {
        AssetDatabase::ClearOverlays();
        AssetDatabase::AddOverlay(TD_TEST_FIXTURES "/anim");
    }
    void TearDown() override { AssetDatabase::ClearOverlays(); }
    World world;
};

// Records every event it accepts as "OnInt 1", "OnFloat 0.5", "OnText c".
class EventLog : public Component {
    TD_COMPONENT(EventLog, Component)
  public:
    std::vector<std::string> calls;
    void OnInt(int v) { calls.push_back("OnInt " + std::to_string(v)); }
    void OnFloat(float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "OnFloat %g", double(v));
        calls.push_back(buf);
    }
    void OnText(const std::string& s) { calls.push_back("OnText " + s); }
    void GoRest() {
        calls.push_back("GoRest");
        GetComponent<Animator>()->Play("rest", 0, 0);
    }
    bool InvokeEventMethod(const std::string& m, const EventArg& a) override {
        static const auto table = EventMethods<EventLog>()
                                      .Add("OnInt", &EventLog::OnInt)
                                      .Add("OnFloat", &EventLog::OnFloat)
                                      .Add("OnText", &EventLog::OnText)
                                      .Add("GoRest", &EventLog::GoRest);
        return table.Invoke(*this, m, a);
    }
};

// A renderer stand-in: keeps the last colour a track wrote.
class TintProbe : public Component, public ColorTarget {
    TD_COMPONENT(TintProbe, Component)
  public:
    glm::vec4 color{-1};
    void SetColor(const glm::vec4& rgba) override { color = rgba; }
};

// The same, handing out where its colour is stored (as a mesh renderer does), so a baked clip
// writes it there without calling SetColor, which here counts its calls.
class StoredTintProbe : public Component, public ColorTarget {
    TD_COMPONENT(StoredTintProbe, Component)
  public:
    glm::vec4 color{-1};
    int setColorCalls = 0;
    void SetColor(const glm::vec4& rgba) override {
        color = rgba;
        ++setColorCalls;
    }
    glm::vec4* ColorStore() override { return &color; }
};

struct Rig {
    GameObject* root = nullptr;
    GameObject* body = nullptr;
    GameObject* arm = nullptr;
    GameObject* light = nullptr;
    GameObject* step = nullptr;
    Animator* animator = nullptr;
};

// Root with Body (and Body/Arm), Light and Step, and an Animator playing `controller`.
inline Rig MakeRig(World& world, const std::string& controller) {
    Rig r;
    r.root = world.CreateObject("Rig");
    r.body = world.CreateObject("Body", r.root->transform());
    r.arm = world.CreateObject("Arm", r.body->transform());
    r.light = world.CreateObject("Light", r.root->transform());
    r.step = world.CreateObject("Step", r.root->transform());
    r.animator = r.root->AddComponent<Animator>();
    r.animator->SetController(controller);
    return r;
}

}  // namespace animtest
