// Baked clips: an animator plays a clip with "bake" from its evenly sampled poses, and the pose it
// writes stays within a hair of the keys' (a spinning, moving, fading effect); stepped,
// active-flag and one-key tracks still play their keys; a bad "bake" is rejected.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/anim/controller.h"
#include "tests/engine/anim/anim_test_support.h"

using namespace td;
using namespace animtest;

namespace {

using BakedClipTest = AnimTest;

// One state on Body (moving, spinning by 540 degrees, growing), Arm (fading), Step (stepped),
// Light (shown at 0.5) and the root (one key); `bake` 0 leaves it unbaked. Some keys fall
// between the samples.
std::shared_ptr<const AnimatorController> Effect(int bake) {
    Json state = Json::parse(R"({
      "name": "play", "length": 0.8,
      "tracks": [
        {"path": "Body", "property": "position",
         "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 0.45, "value": [0.417, 0.417, 0.005]}, {"t": 1, "value": [0.695, 0.22, 0.009]}]},
        {"path": "Body", "property": "rotation", "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 1, "value": [20.6, 540, 180]}]},
        {"path": "Body", "property": "scale",
         "keys": [{"t": 0, "value": [0.04, 0.04, 0.04]}, {"t": 0.25, "value": [0.1, 0.1, 0.1]}, {"t": 1, "value": [0.02, 0.02, 0.02]}]},
        {"path": "Body/Arm", "property": "color", "keys": [{"t": 0, "value": [1, 0.9, 0.3, 1]}, {"t": 1, "value": [1, 0.9, 0.3, 0]}]},
        {"path": "Step", "property": "position", "interpolation": "step",
         "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 0.51, "value": [4, 0, 0]}]},
        {"path": "Light", "property": "active", "keys": [{"t": 0, "value": false}, {"t": 0.5, "value": true}]},
        {"path": "", "property": "scale", "keys": [{"t": 0, "value": [2, 2, 2]}]}
      ]})");
    if (bake > 0) state["bake"] = bake;
    return AnimatorController::FromJson(Json{{"states", Json::array({state})}}, "effect");
}

struct Pose {
    glm::vec3 position, scale, stepPosition, rootScale;
    glm::quat rotation;
    glm::vec4 color;
    bool lightShown;
};

Pose PoseAt(World& world, Rig& rig, TintProbe* tint, float u) {
    rig.animator->Play("play", 0, u);
    world.Tick(0);
    Transform* body = rig.body->transform();
    return {body->localPosition(), body->localScale(), rig.step->transform()->localPosition(),
            rig.root->transform()->localScale(), body->localRotation(), tint->color, rig.light->activeSelf()};
}

TEST_F(BakedClipTest, PlaysWithinAHairOfTheKeys) {
    Rig keys = MakeRig(world, "");
    Rig baked = MakeRig(world, "");
    keys.animator->SetController(Effect(0));
    baked.animator->SetController(Effect(48));
    TintProbe* keysTint = keys.arm->AddComponent<TintProbe>();
    TintProbe* bakedTint = baked.arm->AddComponent<TintProbe>();
    // Sample times, between samples, around the stepped key and the flag, and both ends.
    for (float u : {0.f, 0.01f, 1.f / 48, 0.2f, 0.4999f, 0.5f, 0.505f, 0.5101f, 0.77f, 0.999f, 1.f}) {
        SCOPED_TRACE(u);
        const Pose a = PoseAt(world, keys, keysTint, u);
        const Pose b = PoseAt(world, baked, bakedTint, u);
        // The corner a key between two samples cuts: at most a sample step's worth of its bend.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(b.position[i], a.position[i], 2e-3f);
            EXPECT_NEAR(b.scale[i], a.scale[i], 1e-3f);
        }
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(b.color[i], a.color[i], 1e-5f);
        // Turned by the same rotation to within a fifth of a degree (blended between samples 11
        // degrees apart).
        const float angle = glm::degrees(2.f * std::acos(std::min(1.f, std::abs(glm::dot(a.rotation, b.rotation)))));
        EXPECT_LT(angle, 0.2f);
        EXPECT_EQ(b.stepPosition, a.stepPosition) << "a stepped track plays its keys";
        EXPECT_EQ(b.lightShown, a.lightShown) << "so does an active flag";
        EXPECT_EQ(b.rootScale, a.rootScale);
    }
    EXPECT_EQ(PoseAt(world, baked, bakedTint, 0).position, glm::vec3(0)) << "time 0 is the first key exactly";
    EXPECT_EQ(PoseAt(world, baked, bakedTint, 0).rotation, glm::quat(1, 0, 0, 0));
}

// A clip whose tracks are all baked (the effects' sparks) is written a part's pose at a time
// (another part's track and a later track of the same property on the way); it writes exactly
// what the clip with one more, unbaked track writes track by track.
TEST_F(BakedClipTest, AllBakedClipWritesWhatTheTrackLoopWrites) {
    auto controller = [](bool extraTrack) {
        Json state = Json::parse(R"({
          "name": "play", "length": 0.8, "bake": 48,
          "tracks": [
            {"path": "Body", "property": "position",
             "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 0.45, "value": [0.417, 0.417, 0.005]}, {"t": 1, "value": [0.695, 0.22, 0.009]}]},
            {"path": "Body/Arm", "property": "color", "keys": [{"t": 0, "value": [1, 0.9, 0.3, 1]}, {"t": 1, "value": [1, 0.9, 0.3, 0]}]},
            {"path": "Body", "property": "rotation", "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 1, "value": [20.6, 540, 180]}]},
            {"path": "Body/Arm", "property": "position", "keys": [{"t": 0, "value": [0, 1, 0]}, {"t": 1, "value": [0, 2, 0]}]},
            {"path": "Body", "property": "scale",
             "keys": [{"t": 0, "value": [0.04, 0.04, 0.04]}, {"t": 0.25, "value": [0.1, 0.1, 0.1]}, {"t": 1, "value": [0.02, 0.02, 0.02]}]},
            {"path": "Body", "property": "position", "keys": [{"t": 0, "value": [5, 0, 0]}, {"t": 1, "value": [6, 0, 0]}]}
          ]})");
        if (extraTrack)  // one key: played from its key, so the clip is not all baked
            state["tracks"].push_back(Json::parse(R"({"path": "", "property": "scale", "keys": [{"t": 0, "value": [2, 2, 2]}]})"));
        return AnimatorController::FromJson(Json{{"states", Json::array({state})}}, "effect");
    };
    auto compact = controller(false), loop = controller(true);
    ASSERT_TRUE(compact->layers()[0].states[0].clip->allBaked);
    ASSERT_FALSE(loop->layers()[0].states[0].clip->allBaked);
    Rig a = MakeRig(world, ""), b = MakeRig(world, "");
    a.animator->SetController(compact);
    b.animator->SetController(loop);
    TintProbe* tintA = a.arm->AddComponent<TintProbe>();
    TintProbe* tintB = b.arm->AddComponent<TintProbe>();
    // A colour that is only stored is written there, the same value SetColor is handed.
    Rig s = MakeRig(world, "");
    s.animator->SetController(compact);
    StoredTintProbe* stored = s.arm->AddComponent<StoredTintProbe>();
    for (float u : {0.f, 0.01f, 1.f / 48, 0.3f, 0.77f, 1.f}) {
        SCOPED_TRACE(u);
        const Pose pa = PoseAt(world, a, tintA, u), pb = PoseAt(world, b, tintB, u);
        EXPECT_EQ(pa.position, pb.position);
        EXPECT_EQ(pa.rotation, pb.rotation);
        EXPECT_EQ(pa.scale, pb.scale);
        EXPECT_EQ(pa.color, pb.color);
        s.animator->Play("play", 0, u);
        world.Tick(0);
        EXPECT_EQ(std::memcmp(&stored->color, &pa.color, sizeof pa.color), 0);
        EXPECT_EQ(s.body->transform()->localRotation(), pa.rotation);
        EXPECT_EQ(a.arm->transform()->localPosition(), b.arm->transform()->localPosition());
        EXPECT_NEAR(pa.position.x, 5.f + u, 1e-4f) << "of two tracks of one property the later is written";
    }
    EXPECT_EQ(stored->setColorCalls, 0);
    // An object missing from the rig is skipped; the others are still written.
    Rig c = MakeRig(world, "");
    c.animator->SetController(compact);
    world.Destroy(c.arm);
    world.Tick(0);
    c.animator->Play("play", 0, 0.5f);
    world.Tick(0);
    EXPECT_EQ(c.body->transform()->localPosition(), PoseAt(world, a, tintA, 0.5f).position);
}

// Blending two keys four components at once gives glm's a + (b - a) * f bit for bit, for the
// awkward values too (a negative zero, a denormal, an overflow, a NaN, the ends of the blend).
TEST(BlendKeys, IsGlmsBlendBitForBit) {
    const float nan = std::nanf("");
    struct Case {
        glm::vec4 a, b;
        float f;
    };
    const Case cases[] = {
        {{0, 0.12f, 0, 1}, {0, 0.1328f, 0, 1}, 0.37f},
        {{-0.f, 1e-40f, 3e38f, -2.5f}, {0.f, -1e-40f, -3e38f, 7.25f}, 0.5f},
        {{1, 2, 3, 4}, {5, 6, 7, 8}, 0.f},
        {{1, 2, 3, 4}, {5, 6, 7, 8}, 1.f},
        {{nan, 1, -1, 0}, {0, nan, 1e-7f, -0.f}, 0.999f},
        {{0.152f, 0.176f, 0.128f, 0}, {-0.9f, 1.3f, 77.1f, 1e9f}, 1.f / 48},
    };
    for (const Case& c : cases) {
        const glm::vec4 want = c.a + (c.b - c.a) * c.f;
        const glm::vec4 got = td::BlendKeys(c.a, c.b, c.f);
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << c.f;
    }
}

TEST_F(BakedClipTest, ABadBakeIsRejected) {
    struct Case {
        Json bake;
        const char* problem;
    };
    const Case cases[] = {
        {0, "'bake' must be a whole number of samples from 1 to 4096"},
        {4097, "'bake' must be a whole number"},
        {2.5, "'bake' must be a whole number"},
        {"48", "'bake' must be a whole number"},
        // 540 degrees in 8 samples: 67.5 degrees a sample.
        {8, "track 1: turns more than 36 degrees between two of the 'bake' samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bake.dump());
        Json state = Json::parse(R"({"name": "play", "tracks": [
            {"path": "Body", "property": "position", "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 1, "value": [1, 0, 0]}]},
            {"path": "Body", "property": "rotation", "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 1, "value": [0, 540, 0]}]}]})");
        state["bake"] = c.bake;
        std::string error;
        try {
            AnimatorController::FromJson(Json{{"states", Json::array({state})}}, "effect");
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

// The player's and the war's effects are played baked: each file builds, every state baked.
TEST(PackagedEffects, AreBaked) {
    const std::filesystem::path dir = std::filesystem::path(TD_SOURCE_ASSET_ROOT) / "Bundles/NewEffect/Anim";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".controller") continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        std::ifstream in(entry.path());
        auto ctrl = AnimatorController::FromJson(Json::parse(in), entry.path().stem().string());
        for (const AnimatorLayer& layer : ctrl->layers())
            for (const AnimatorState& st : layer.states) {
                EXPECT_GT(st.clip->bake, 0) << st.name;
                EXPECT_EQ(st.clip->bakedPoses.size(), size_t(st.clip->bake + 1) * st.clip->tracks.size());
                EXPECT_TRUE(st.clip->allBaked) << st.name << ": every track played from the samples";
            }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
