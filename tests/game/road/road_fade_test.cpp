// Keeping the road readable: the next two rows of gates are drawn fully and the rows behind them
// faintly until they move up; a piece the camera is about to pass fades away; a piece shown fully
// again has exactly the colours it was built with.
#include "game/gameplay/road/road_fade.h"

#include <gtest/gtest.h>

#include "engine/core/gameobject.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "game/gameplay/gates/npc_number.h"
#include "game/gameplay/road/the_road.h"

namespace td::test {
namespace {

GameObject* Piece(TheRoad* road, const std::string& name, float x, float z, bool gate, float alpha) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition({x, 0, z});
    if (gate) go->AddComponent<NpcNumber>();
    GameObject* part = GameObject::Create("Panel", go->transform());
    part->AddComponent<MeshRenderer>()->color = {0.2f, 0.5f, 1.f, alpha};
    road->NumberList.emplace_back(go);
    return go;
}

float Alpha(GameObject* go) {
    return go->GetComponentInChildren<MeshRenderer>(true)->color.a;
}

TEST(RoadFade, OnlyTheNextTwoRowsOfGatesAreDrawnFullyAndPassedPiecesFadeBeforeTheLens) {
    World world;
    TheRoad* road = GameObject::Create("Road")->AddComponent<TheRoad>();
    // Rows of two gates at z 5, 10, 15, 20; a block at 12 (never faded ahead of the number).
    std::vector<GameObject*> rows[4];
    for (int r = 0; r < 4; ++r)
        for (float x : {-0.7f, 0.7f})
            rows[r].push_back(Piece(road, "gate", x, 5.f + 5.f * float(r), true, 0.45f));
    GameObject* block = Piece(road, "block", 0, 12, false, 1.f);
    RoadFade fade;
    fade.Attach(road);

    fade.Tick(1.f / 60, -4, 0, true);
    for (int r = 0; r < 4; ++r) {
        float want = r < 2 ? 1.f : r == 2 ? RoadFade::kFarAlpha : RoadFade::kFarthest;
        for (GameObject* g : rows[r]) {
            EXPECT_FLOAT_EQ(fade.ShareOf(g), want) << "row " << r;
            EXPECT_FLOAT_EQ(Alpha(g), 0.45f * want) << "row " << r;
        }
    }
    EXPECT_FLOAT_EQ(Alpha(block), 1.f);

    // The number takes the first row: the third comes in smoothly, not at once.
    world.DestroyImmediate(rows[0][0]);
    fade.Tick(1.f / 60, 1.6f, 5.6f);
    float coming = fade.ShareOf(rows[2][0]);
    EXPECT_GT(coming, RoadFade::kFarAlpha);
    EXPECT_LT(coming, 0.9f);
    for (int i = 0; i < 60; ++i) fade.Tick(1.f / 60, 1.6f, 5.6f);
    EXPECT_FLOAT_EQ(fade.ShareOf(rows[2][0]), 1.f);
    EXPECT_FLOAT_EQ(Alpha(rows[2][0]), 0.45f) << "back to the colour it was built with";
    EXPECT_FLOAT_EQ(fade.ShareOf(rows[3][0]), RoadFade::kFarAlpha);

    // The gate not taken is passed: it fades as the camera closes in and is gone before the lens.
    GameObject* passed = rows[0][1];
    fade.Tick(1.f / 60, 1.6f, 5.6f);
    EXPECT_GT(fade.ShareOf(passed), 0.f);
    EXPECT_LT(fade.ShareOf(passed), 1.f);
    fade.Tick(1.f / 60, 2.7f, 7.1f);
    EXPECT_FLOAT_EQ(fade.ShareOf(passed), 0.f);
    EXPECT_FLOAT_EQ(Alpha(passed), 0.f);
    EXPECT_FLOAT_EQ(Alpha(block), 1.f) << "ahead of the number";

    // A new road forgets the old pieces.
    fade.Attach(nullptr);
    EXPECT_FLOAT_EQ(fade.ShareOf(passed), 1.f);
}

}  // namespace
}  // namespace td::test
