// The frame's walk over the animators and what a frame writes: animators run in the order they
// woke up however often they are disabled and enabled again; one enabled, disabled or destroyed
// by an event during the walk is advanced or not as its place in that order says; a one-key
// track puts its value back after game code changed the property; the keys found from the
// last frame's place give the same values as a search; a colour track whose renderer is gone
// skips until a rebind finds a new one.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/animation_system.h"
#include "tests/engine/anim/anim_test_support.h"

using namespace td;
using namespace animtest;

namespace {

using AnimatorWalkTest = AnimTest;

std::shared_ptr<const AnimatorController> Inline(const char* json) {
    return AnimatorController::FromJson(Json::parse(json), "inline");
}

// Two animators on one object write Body's x; the one advanced last leaves its value.
const char* kWriteX = R"({"states": [{"name": "hold", "length": 1, "loop": true,
    "tracks": [{"path": "Body", "property": "position", "keys": [{"t": 0, "value": [%d, 0, 0]}]}]}]})";

std::shared_ptr<const AnimatorController> WritesX(int x) {
    char buf[512];
    std::snprintf(buf, sizeof buf, kWriteX, x);
    return Inline(buf);
}

TEST_F(AnimatorWalkTest, AnimatorsRunInWakingOrderThroughDisableAndDeactivate) {
    GameObject* root = world.CreateObject("Rig");
    GameObject* body = world.CreateObject("Body", root->transform());
    auto* first = root->AddComponent<Animator>();
    first->SetController(WritesX(1));
    auto* second = root->AddComponent<Animator>();
    second->SetController(WritesX(2));
    world.Tick(0.1f);
    EXPECT_EQ(body->transform()->localPosition().x, 2);

    // Enabled again after the second: it still runs first, so the second's value stays.
    first->SetEnabled(false);
    world.Tick(0.1f);
    first->SetEnabled(true);
    world.Tick(0.1f);
    EXPECT_EQ(body->transform()->localPosition().x, 2) << "re-enabling does not move it to the end";

    second->SetEnabled(false);
    world.Tick(0.1f);
    EXPECT_EQ(body->transform()->localPosition().x, 1) << "a disabled animator is not advanced";
    second->SetEnabled(true);
    root->SetActive(false);
    root->SetActive(true);
    world.Tick(0.1f);
    EXPECT_EQ(body->transform()->localPosition().x, 2);
}

// On an event, switches the animators of other rigs (by index) on or off, or destroys them.
class Switcher : public Component {
    TD_COMPONENT(Switcher, Component)
  public:
    std::vector<Animator*>* rigs = nullptr;
    std::vector<GameObject*>* roots = nullptr;
    bool InvokeEventMethod(const std::string& m, const EventArg& a) override {
        if (m == "Enable")
            (*rigs)[size_t(a.i)]->SetEnabled(true);
        else if (m == "Disable")
            (*rigs)[size_t(a.i)]->SetEnabled(false);
        else if (m == "Show")
            (*roots)[size_t(a.i)]->SetActive(true);
        else if (m == "Destroy")
            DestroyImmediate((*roots)[size_t(a.i)]);
        else
            return false;
        return true;
    }
};

TEST_F(AnimatorWalkTest, AnimatorSwitchedDuringTheWalkRunsAsItsPlaceSays) {
    struct Case {
        const char* what;
        const char* method;
        int driver;  // the rig whose event acts
        int target;
        bool targetStartsOn;
        bool targetAdvanced;  // in the frame of the event
    };
    const Case cases[] = {
        {"enabled by an earlier one: advanced the same frame", "Enable", 0, 2, false, true},
        {"enabled by a later one: waits for the next frame", "Enable", 2, 0, false, false},
        {"disabled by an earlier one: not advanced", "Disable", 0, 2, true, false},
        {"disabled by a later one: already advanced", "Disable", 2, 0, true, true},
        {"its object shown by an earlier one: advanced", "Show", 0, 2, false, true},
        {"destroyed by an earlier one: skipped without harm", "Destroy", 0, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        std::vector<Animator*> anims;
        std::vector<GameObject*> roots;
        char buf[512];
        std::snprintf(buf, sizeof buf, R"({"states": [{"name": "go", "length": 1, "loop": true,
            "tracks": [{"path": "", "property": "position", "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 1, "value": [10, 0, 0]}]}],
            "events": [{"t": 0.5, "method": "%s", "int": %d}]}]})",
                      c.method, c.target);
        auto driverCtrl = Inline(buf);
        auto plain = Inline(R"({"states": [{"name": "go", "length": 1, "loop": true,
            "tracks": [{"path": "", "property": "position", "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 1, "value": [10, 0, 0]}]}]}]})");
        for (int i = 0; i < 3; ++i) {
            GameObject* go = w.CreateObject("Rig" + std::to_string(i));
            auto* a = go->AddComponent<Animator>();
            a->SetController(i == c.driver ? driverCtrl : plain);
            auto* s = go->AddComponent<Switcher>();
            s->rigs = &anims;
            s->roots = &roots;
            anims.push_back(a);
            roots.push_back(go);
        }
        GameObject* target = roots[size_t(c.target)];
        if (!c.targetStartsOn) {
            if (std::string(c.method) == "Show")
                target->SetActive(false);
            else
                anims[size_t(c.target)]->SetEnabled(false);
        }
        w.Tick(0.4f);
        const float before = c.targetStartsOn ? 4.f : 0.f;
        ObjectHandle targetHandle = target->Handle();
        w.Tick(0.2f);  // the driver passes its event at 0.5
        if (std::string(c.method) == "Destroy") {
            EXPECT_EQ(HandleTable::Resolve(targetHandle), nullptr);
            EXPECT_NEAR(roots[1]->transform()->localPosition().x, 6, 1e-5) << "the rest go on";
            continue;
        }
        const float x = target->transform()->localPosition().x;
        if (c.targetAdvanced)
            EXPECT_NEAR(x, before + 2, 1e-5);
        else
            EXPECT_NEAR(x, before, 1e-5);
    }
}

TEST_F(AnimatorWalkTest, OneKeyTrackPutsItsValueBackAfterGameCodeChangedIt) {
    Rig rig = MakeRig(world, "Anim/runner");
    rig.animator->SetController(Inline(R"({"states": [{"name": "stand", "length": 0.9, "loop": true,
        "tracks": [{"path": "Body", "property": "scale", "keys": [{"t": 0, "value": [0.09, 0.055, 0.08]}]},
                   {"path": "Body", "property": "position", "keys": [{"t": 0, "value": [0, 0.075, 0]}]},
                   {"path": "Body", "property": "rotation", "keys": [{"t": 0, "value": [0, 90, 0]}]}]}]})"));
    Transform* body = rig.body->transform();
    world.Tick(0.1f);
    const glm::vec3 scale(0.09f, 0.055f, 0.08f), pos(0, 0.075f, 0);
    const glm::quat rot = body->localRotation();
    EXPECT_EQ(body->localScale(), scale);
    EXPECT_EQ(body->localPosition(), pos);

    const uint64_t held = body->version();
    world.Tick(0.1f);
    world.Tick(0.1f);
    EXPECT_EQ(body->localScale(), scale);
    EXPECT_LE(body->version() - held, 2u) << "only the rotation may be written again";

    body->SetLocalScale({1, 1, 1});
    body->SetLocalPosition({5, 5, 5});
    body->SetLocalEulerAngles({0, 0, 45});
    world.Tick(0.1f);
    EXPECT_EQ(body->localScale(), scale);
    EXPECT_EQ(body->localPosition(), pos);
    EXPECT_EQ(body->localRotation(), rot);

    // A disabled animator does not write; enabled again it puts the value back.
    rig.animator->SetEnabled(false);
    body->SetLocalScale({2, 2, 2});
    world.Tick(0.1f);
    EXPECT_EQ(body->localScale(), glm::vec3(2));
    rig.animator->SetEnabled(true);
    world.Tick(0.1f);
    EXPECT_EQ(body->localScale(), scale);
}

TEST_F(AnimatorWalkTest, KeysFoundFromTheLastPlaceMatchASearch) {
    ClipTrack track;
    track.keys = {{0, glm::vec4(0)},    {0.25f, glm::vec4(1)}, {0.5f, glm::vec4(2)},
                  {0.5f, glm::vec4(7)}, {0.8f, glm::vec4(3)},  {1, glm::vec4(4)}};
    ClipTrack late;  // first key after 0, last before 1
    late.keys = {{0.2f, glm::vec4(1)}, {0.6f, glm::vec4(5)}, {0.7f, glm::vec4(-1)}};
    late.interpolation = KeyInterpolation::Step;
    // Forward in small steps, across the jump at 0.5, over the ends, wrapping and backwards.
    const float times[] = {0,    0.01f, 0.1f, 0.25f, 0.26f, 0.49f, 0.5f,  0.51f, 0.79f, 0.8f, 1, 0.05f,
                           0.9f, 0.5f,  0.3f, 0.7f,  0.2f,  0.6f,  0.65f, 0,     0.75f, 1,    1};
    for (const ClipTrack* tr : {&track, &late}) {
        uint32_t hint = 0;
        for (float t : times) {
            SCOPED_TRACE(t);
            const glm::vec4 searched = tr->Sample(t);
            const glm::vec4 hinted = tr->Sample(t, hint);
            EXPECT_EQ(std::memcmp(&searched, &hinted, sizeof searched), 0);
        }
    }
    uint32_t stale = 99;  // a hint from another track
    EXPECT_EQ(track.Sample(0.6f, stale), track.Sample(0.6f));
}

// A renderer whose colour target is not its first base: the binding's pointer must be moved
// to that base, for every object of the type, however often effects are rebound.
struct TintPadding {
    virtual ~TintPadding() = default;
    double pad[5] = {};
};
class OffsetTintProbe : public Component, public TintPadding, public ColorTarget {
    TD_COMPONENT(OffsetTintProbe, Component)
  public:
    glm::vec4 color{-1};
    void SetColor(const glm::vec4& rgba) override { color = rgba; }
};

TEST_F(AnimatorWalkTest, ColourTrackFindsTheColourTargetOfEachTypeOnEveryRebind) {
    // Two rigs, each rebound twice: the later bindings reuse what the first learnt of each type.
    for (int round = 0; round < 2; ++round) {
        Rig rig = MakeRig(world, "Anim/runner");
        rig.body->AddComponent<EventLog>();  // not a colour target, listed first
        auto* offset = rig.body->AddComponent<OffsetTintProbe>();
        auto* plain = rig.body->AddComponent<TintProbe>();
        for (int bind = 0; bind < 2; ++bind) {
            offset->color = plain->color = glm::vec4(-1);
            rig.animator->Rebind();
            rig.animator->Play("tint", 0, 0.5f);
            world.Tick(0);
            EXPECT_NEAR(offset->color.a, 0.75f, 1e-5) << "round " << round << ", bind " << bind;
            EXPECT_EQ(plain->color, glm::vec4(-1)) << "only the first colour target is animated";
        }
        // Without the offset renderer the plain one is the first.
        DestroyImmediate(offset);
        rig.animator->Rebind();
        rig.animator->Play("tint", 0, 0.5f);
        world.Tick(0);
        EXPECT_NEAR(plain->color.a, 0.75f, 1e-5) << "round " << round;
    }
}

TEST_F(AnimatorWalkTest, ColourTrackSkipsAGoneRendererUntilRebindFindsANewOne) {
    Rig rig = MakeRig(world, "Anim/runner");
    auto* probe = rig.body->AddComponent<TintProbe>();
    rig.animator->Play("tint", 0, 0.5f);
    world.Tick(0);
    EXPECT_NEAR(probe->color.a, 0.75f, 1e-5);
    DestroyImmediate(probe);
    world.Tick(0.1f);  // the renderer it bound to is gone: nothing to write, nothing breaks
    auto* fresh = rig.body->AddComponent<TintProbe>();
    world.Tick(0);
    EXPECT_EQ(fresh->color, glm::vec4(-1)) << "bindings are kept until Rebind";
    rig.animator->Rebind();
    rig.animator->Play("tint", 0, 0.5f);
    world.Tick(0);
    EXPECT_NEAR(fresh->color.a, 0.75f, 1e-5);
}

}  // namespace
