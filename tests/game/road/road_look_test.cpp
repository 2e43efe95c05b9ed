// The look of a road follows its sky index: each of the four palettes is its own, the scene's sky,
// land, haze and the camera's fog take it, and the scenery along the road has no colliders and
// draws nothing from the game's random sequence.
#include "game/gameplay/road/road_look.h"

#include <gtest/gtest.h>

#include "engine/core/gameobject.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/gameplay/road/the_road.h"

namespace td::test {
namespace {

// Checks the palettes against each other first, then applies each to a small hand-built scene, and
// last checks the scenery placed beside the road.
TEST(RoadLook, EverySkyIndexHasItsOwnPaletteAndTheSceneTakesIt) {
    for (int a = 0; a < kRoadPaletteCount; ++a)
        for (int b = a + 1; b < kRoadPaletteCount; ++b) {
            // Starting b at a + 1 compares each pair once and never a palette with itself. Haze,
            // land and props must each differ, so two palettes sharing just one of them fail.
            const RoadPalette &pa = RoadPaletteFor(a), &pb = RoadPaletteFor(b);
            EXPECT_NE(pa.haze, pb.haze) << a << " " << b;
            EXPECT_NE(pa.land, pb.land) << a << " " << b;
            EXPECT_NE(pa.props, pb.props) << a << " " << b;
        }
    // Compares addresses, not colours: with four palettes, index 5 wraps to 5 - 4 = 1 and must
    // return the very same object.
    EXPECT_EQ(&RoadPaletteFor(5), &RoadPaletteFor(1)) << "an index out of range wraps";

    World world;
    GameObject* eye = GameObject::Create("Eye");
    // ApplyRoadPalette receives only the palette and the road, so it has to find the camera, sky
    // and grass in the world by itself. They must exist before the loop.
    eye->SetTag("MainCamera");
    Camera* cam = eye->AddComponent<Camera>();
    GameObject* sky = GameObject::Create("Sky", eye->transform());
    sky->AddComponent<MeshRenderer>();
    GameObject* grass = GameObject::Create("Grass");
    grass->AddComponent<MeshRenderer>();
    TheRoad* road = GameObject::Create("Road_9")->AddComponent<TheRoad>();
    GameObject* surface = GameObject::Create("Ground", road->transform());
    surface->AddComponent<MeshRenderer>();
    // One scene serves all the palettes in turn, so each pass must overwrite what the previous one
    // set.
    for (int i = 0; i < kRoadPaletteCount; ++i) {
        const RoadPalette& p = RoadPaletteFor(i);
        ApplyRoadPalette(p, road);
        EXPECT_EQ(cam->fogColor, p.haze);
        EXPECT_GT(cam->fogEnd, cam->fogStart) << "distance fog is on";
        EXPECT_EQ(grass->GetComponent<MeshRenderer>()->color, p.land);
        EXPECT_EQ(surface->GetComponent<MeshRenderer>()->color, p.road);
        EXPECT_EQ(sky->GetComponent<MeshRenderer>()->material, "Bundles/Look/Sky" + std::to_string(i));
    }

    // Takes the first number after seed 3, then seeds again and dresses the road before drawing. A
    // single draw from the shared sequence by the scenery would shift it, and the wide range makes
    // a chance match very unlikely.
    Random::InitState(3);
    int expected = Random::Range(0, 1 << 30);
    Random::InitState(3);
    DressRoadSides(road, RoadPaletteFor(2), 9);
    EXPECT_EQ(Random::Range(0, 1 << 30), expected) << "scenery leaves the game's random numbers alone";
    GameObject* scenery = road->gameObject()->FindChild("Scenery");
    // Stops here when there is no scenery, as the pointer is used below.
    ASSERT_NE(scenery, nullptr);
    EXPECT_GT(scenery->GetComponentsInChildren<MeshRenderer>().size(), 20u);
    EXPECT_TRUE(scenery->GetComponentsInChildren<Collider>().empty());
    for (auto& prop : scenery->children())
        EXPECT_GT(std::fabs(prop->transform()->position().x), 6.5f)
            << "props stand clear of the road and arena";
}

}  // namespace
}  // namespace td::test
