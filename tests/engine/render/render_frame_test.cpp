/*
 * Checks how BuildRenderFrame turns the scene into batches and instances: what is grouped, in
 * which order, what is left out, and which mesh and shadow each renderer gets. The fixture puts a
 * tagged camera at z = -10 looking down +Z; tests add renderers, build a frame and read its
 * batches, each of which points at a run of instances through firstInstance and instanceCount. The
 * last tests cover the choice of the main camera and its matrices.
 */
#include "engine/render/render_frame.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"

namespace td {
namespace {

class RenderFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        m_camera = cam->AddComponent<Camera>();
        cam->transform()->SetPosition({0, 0, -10});
    }
    // Returns the renderer, so that a test can go on to set shadows, a far mesh or the enabled
    // state. The defaults give a white, opaque box.
    MeshRenderer* Add(const std::string& name, glm::vec3 pos, const std::string& mesh = "builtin:box",
                      glm::vec4 color = glm::vec4(1)) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->color = color;
        return r;
    }
    RenderFrame Build() { return BuildRenderFrame(m_world, nullptr, 1.f); }
    // The pointers lead into f.batches, so they are good only as long as the frame passed in lives
    // and its batches are not changed.
    static std::vector<const DrawBatch*> Pass(const RenderFrame& f, DrawPass p) {
        std::vector<const DrawBatch*> out;
        for (auto& b : f.batches)
            if (b.pass == p) out.push_back(&b);
        return out;
    }
    // The matrix is stored column by column, which puts the translation in elements 12 to 14.
    static glm::vec3 InstancePosition(const RenderFrame& f, uint32_t i) {
        const float* m = f.instances[i].model;
        return {m[12], m[13], m[14]};
    }

    World m_world;
    Camera* m_camera = nullptr;
};

TEST_F(RenderFrameTest, IdenticalObjectsShareOneBatch) {
    // The grid has 30 columns and 20 rows, x from -4.5 to 4.2 and y from -3 to 2.7, 15 in front of
    // the camera. All of it is in view, so the count of 601 is not thinned by culling.
    for (int i = 0; i < 600; ++i)
        Add("Ball", {float(i % 30) * 0.3f - 4.5f, float(i / 30) * 0.3f - 3.f, 5}, "builtin:sphere");
    auto* road = Add("Road", {0, -4, 10});
    road->transform()->SetLocalScale({6, 0.2f, 40});
    RenderFrame f = Build();
    ASSERT_EQ(f.batches.size(), 2u);
    uint32_t total = 0;
    for (auto& b : f.batches) {
        EXPECT_EQ(b.pass, DrawPass::Opaque);
        total += b.instanceCount;
    }
    EXPECT_EQ(total, 601u);
    EXPECT_EQ(f.instances.size(), 601u);
}

TEST_F(RenderFrameTest, TintsStayPerInstanceWhileMeshesSplitBatches) {
    Add("A", {0, 0, 0}, "builtin:box", {1, 0, 0, 1});
    Add("B", {1, 0, 0}, "builtin:sphere", {0, 1, 0, 1});
    Add("C", {2, 0, 0}, "builtin:box", {0, 0, 1, 1});
    RenderFrame f = Build();
    ASSERT_EQ(f.batches.size(), 2u);
    // The order of opaque batches is not relied on: the boxes are the batch that holds two
    // instances.
    const DrawBatch* boxes = f.batches[0].instanceCount == 2 ? &f.batches[0] : &f.batches[1];
    ASSERT_EQ(boxes->instanceCount, 2u);
    // The default material is white: each renderer's colour shows as it is.
    std::vector<float> reds, blues;
    for (uint32_t i = 0; i < 2; ++i) {
        reds.push_back(f.instances[boxes->firstInstance + i].color[0]);
        blues.push_back(f.instances[boxes->firstInstance + i].color[2]);
    }
    // The order inside the batch is open as well. A sum of 1 and, below, a product of 0 mean one
    // value is 1 and the other 0, whichever comes first.
    EXPECT_FLOAT_EQ(reds[0] + reds[1], 1.f);
    EXPECT_FLOAT_EQ(blues[0] + blues[1], 1.f);
    EXPECT_FLOAT_EQ(reds[0] * reds[1], 0.f) << "one red box, one blue box";
}

TEST_F(RenderFrameTest, TransparentSurfacesComeLastFarthestFirst) {
    // An alpha of 0.5 in the renderer's colour is enough to make a surface transparent. They are
    // added out of depth order, so the order of adding cannot pass for sorting.
    Add("Near", {0, 0, 2}, "builtin:quad", {1, 1, 1, 0.5f});
    Add("Far", {0, 0, 20}, "builtin:quad", {1, 1, 1, 0.5f});
    Add("Middle", {0, 0, 8}, "builtin:quad", {1, 1, 1, 0.5f});
    // Farther away than any transparent quad, yet it must still be drawn before them.
    Add("Solid", {0, 0, 30});
    RenderFrame f = Build();
    ASSERT_FALSE(f.batches.empty());
    EXPECT_EQ(f.batches.front().pass, DrawPass::Opaque);
    auto transparent = Pass(f, DrawPass::Transparent);
    ASSERT_EQ(transparent.size(), 1u) << "neighbours in depth order with the same mesh share a batch";
    ASSERT_EQ(transparent[0]->instanceCount, 3u);
    uint32_t first = transparent[0]->firstInstance;
    EXPECT_FLOAT_EQ(InstancePosition(f, first).z, 20.f);
    EXPECT_FLOAT_EQ(InstancePosition(f, first + 1).z, 8.f);
    EXPECT_FLOAT_EQ(InstancePosition(f, first + 2).z, 2.f);
    EXPECT_EQ(f.batches.back().pass, DrawPass::Transparent);
}

TEST_F(RenderFrameTest, InterleavedTransparentMeshesKeepTheirOrder) {
    Add("FarQuad", {0, 0, 20}, "builtin:quad", {1, 1, 1, 0.5f});
    Add("MidBox", {0, 0, 10}, "builtin:box", {1, 1, 1, 0.5f});
    Add("NearQuad", {0, 0, 2}, "builtin:quad", {1, 1, 1, 0.5f});
    // Only the number of batches may be used here: the frame is a temporary, gone at the end of
    // this statement, and the pointers with it. Joining the two quads would draw one of them on
    // the wrong side of the box, so three batches must remain.
    auto transparent = Pass(Build(), DrawPass::Transparent);
    ASSERT_EQ(transparent.size(), 3u) << "batching must not reorder blended surfaces";
}

TEST_F(RenderFrameTest, OnlyActiveEnabledVisibleRenderersAreDrawn) {
    Add("Visible", {0, 0, 0});
    Add("Disabled", {1, 0, 0})->SetEnabled(false);
    Add("Inactive", {2, 0, 0})->gameObject()->SetActive(false);
    // This one is behind the camera at z = -10 and the next far outside its left edge; these are
    // the two that count as culled.
    Add("Behind", {0, 0, -20});
    Add("FarLeft", {-500, 0, 5});
    Add("NoMesh", {0, 1, 0}, "");
    RenderFrame f = Build();
    ASSERT_EQ(f.instances.size(), 1u);
    EXPECT_FLOAT_EQ(InstancePosition(f, 0).x, 0.f);
    // Disabled, inactive and meshless renderers are passed over without being counted as culled.
    EXPECT_EQ(f.culled, 2u);
}

// The far mesh is drawn from lodDistance on (measured from the camera to the centre of the
// object's box); nearer, or without a distance, the mesh itself.
TEST_F(RenderFrameTest, TheFarMeshIsDrawnFromTheLodDistanceOn) {
    auto* r = Add("Figure", {0, 0, 0}, "builtin:sphere");
    r->lodMesh = "builtin:sphere:low";
    const uint64_t fullId = RenderAssets::FindMesh("builtin:sphere")->id();
    const uint64_t lowId = RenderAssets::FindMesh("builtin:sphere:low")->id();
    struct Case {
        float cameraZ;  // the object stands at z = 0
        float lodDistance;
        uint64_t drawn;
    };
    // The sphere is centred on the origin, so the distance is the camera's z without its sign:
    // with lodDistance 10, 9.99 draws the full mesh and 10.01 the far one. A lodDistance of 0
    // turns the far mesh off.
    for (const Case& c : {Case{-10, 0, fullId}, Case{-9.99f, 10, fullId}, Case{-10.01f, 10, lowId},
                          Case{-30, 10, lowId}, Case{-5, 10, fullId}}) {
        m_camera->transform()->SetPosition({0, 0, c.cameraZ});
        r->lodDistance = c.lodDistance;
        RenderFrame f = Build();
        ASSERT_EQ(f.batches.size(), 1u);
        EXPECT_EQ(f.batches[0].mesh->id(), c.drawn) << "camera at " << c.cameraZ << ", lod at " << c.lodDistance;
    }
    // Renderers near and far share their batches with their own kind.
    m_camera->transform()->SetPosition({0, 0, -10});
    r->lodDistance = 20;
    // With the first figure the distances are 10, 10, 11, 40 and 41. Against a lodDistance of 20
    // that makes three full meshes and two far ones.
    for (float z : {0.f, 1.f, 30.f, 31.f}) {
        auto* other = Add("Figure", {0, 0, z}, "builtin:sphere");
        other->lodMesh = "builtin:sphere:low";
        other->lodDistance = 20;
    }
    RenderFrame f = Build();
    ASSERT_EQ(f.batches.size(), 2u);
    EXPECT_EQ(f.batches[0].instanceCount + f.batches[1].instanceCount, 5u);
    EXPECT_EQ((f.batches[0].mesh->id() == lowId ? f.batches[0] : f.batches[1]).instanceCount, 2u);
}

TEST_F(RenderFrameTest, BlobShadowsLieOnTheGroundUnderTheirObjects) {
    // A unit box centred at 0.5 has its underside at 0, while the second one's is at 3. Their x
    // have opposite signs, which later tells the two shadows apart.
    auto* a = Add("Runner", {1, 0.5f, 3});
    a->castShadow = true;
    auto* b = Add("Jumper", {-2, 3.5f, 3});
    b->castShadow = true;
    Add("NoShadow", {0, 0.5f, 3});
    RenderFrame f = Build();
    auto shadows = Pass(f, DrawPass::Shadow);
    ASSERT_EQ(shadows.size(), 1u);
    ASSERT_EQ(shadows[0]->instanceCount, 2u);
    float alphaOnGround = 0, alphaHigh = 0;
    for (uint32_t i = 0; i < 2; ++i) {
        const DrawInstance& d = f.instances[shadows[0]->firstInstance + i];
        glm::vec3 p = InstancePosition(f, shadows[0]->firstInstance + i);
        EXPECT_NEAR(p.y, RenderSettings::shadowGroundY, 0.01f);
        // Element 0 of the matrix is the scale in x for an unrotated disc, and the box is 1 wide,
        // so it equals shadowScale.
        EXPECT_NEAR(d.model[0], RenderSettings::shadowScale, 1e-4f) << "the disc is as wide as the object";
        (p.x > 0 ? alphaOnGround : alphaHigh) = d.color[3];
    }
    EXPECT_NEAR(alphaOnGround, RenderSettings::shadowOpacity, 1e-4f);
    // The raised object's shadow must still be there, so that the next check cannot be met by one
    // that has vanished.
    EXPECT_GT(alphaHigh, 0.f);
    EXPECT_LT(alphaHigh, alphaOnGround) << "a shadow fades as its object rises";
}

TEST_F(RenderFrameTest, TheMainCameraIsTheTaggedOne) {
    auto* other = GameObject::Create("Other");
    auto* cam2 = other->AddComponent<Camera>();
    // This camera has no tag, so it is the main one only once the tagged camera is inactive,
    // whatever its depth.
    cam2->depth = -5;
    EXPECT_EQ(Camera::main(m_world), m_camera);
    m_camera->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(m_world), cam2);
    other->SetActive(false);
    EXPECT_EQ(Camera::main(m_world), nullptr);
    // With no active camera a frame can still be built; it only says that it has none.
    EXPECT_FALSE(Build().hasCamera);
}

TEST_F(RenderFrameTest, ViewMatrixLooksDownPlusZWithXToTheRight) {
    // At the origin, so that the points below are also positions relative to the camera.
    m_camera->transform()->SetPosition({0, 0, 0});
    glm::mat4 vp = m_camera->projectionMatrix(1.f) * m_camera->viewMatrix();
    auto ndc = [&](glm::vec3 p) {
        glm::vec4 c = vp * glm::vec4(p, 1);
        // Dividing by w turns clip coordinates into the normalised ones that are compared below.
        return glm::vec3(c) / c.w;
    };
    EXPECT_GT(ndc({1, 0, 5}).x, 0.1f) << "+X is on the right";
    EXPECT_GT(ndc({0, 1, 5}).y, 0.1f) << "+Y is up";
    EXPECT_LT(ndc({0, 0, 5}).z, ndc({0, 0, 50}).z) << "farther is deeper";
    // Tested on w before the division: dividing by a negative w would flip the signs and hide that
    // the point lies behind.
    EXPECT_LT((vp * glm::vec4(0, 0, -5, 1)).w, 0.f) << "behind the camera";
}

}  // namespace
}  // namespace td
