// Building the level's road: GameRoad.CJGQ, the container AllRoad, the road component TheRoad and
// the road importer's templates.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/gameplay/gates/npc_number.h"
#include "game/gameplay/hazards/tui_tui_ban.h"
#include "game/gameplay/road/all_road.h"
#include "game/gameplay/road/dress_move.h"
#include "game/gameplay/road/game_road.h"
#include "game/gameplay/road/road_builder.h"
#include "game/gameplay/road/the_road.h"
#include "road_fixture.h"

namespace td::test {
namespace {

// The tolerance applies to each axis separately, not to the distance between the points.
bool Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}

// What the player receives from CJGQ, in the order it arrives.
struct HandoverLog {
    // The objects are held through Ref because a later rebuild may destroy them while the entry is
    // kept. The road stays a raw pointer and is just compared, never followed.
    struct Entry {
        Ref<Animator> npc;
        Ref<GameObject> start, end;
        int sky = -1;
        TheRoad* road = nullptr;
    };
    std::vector<Entry> entries;
    void Install() {
        // Assigned, so it replaces whatever handler was there. It captures this, so the log must
        // neither move nor be destroyed while roads are being built.
        RoadEvents::roadBuilt = [this](const RoadEvents::Handover& h) {
            entries.push_back({Ref<Animator>(h.npc), Ref<GameObject>(h.startPos), Ref<GameObject>(h.endPos),
                               h.skyIndex, h.road});
        };
    }
};

class RoadBuild : public RoadTest {
  protected:
    // The container is given its position before AllRoad is added, and the handover log is
    // installed before a test builds its first road, so entry 0 belongs to that road.
    RoadBuild() {
        StartHub();
        container = GameObject::Create("AllRoad");
        container->transform()->SetPosition(AllRoad::kContainerPosition);
        container->AddComponent<AllRoad>();
        handovers.Install();
    }
    GameObject* container = nullptr;
    HandoverLog handovers;
};

TEST_F(RoadBuild, TheRoadStandsUnderTheContainerAndItsMarkersGoToThePlayer) {
    // The overlay supplies its own road 2. The packaged one uses sky (2 - 1) / 15 = 0, so the sky
    // index of 3 checked below also shows that the overlay was taken.
    AssetDatabase::AddOverlay(RoadFixture("overlay"));
    TheRoad* road = GameRoad::Instance()->CJGQ(2);
    ASSERT_NE(road, nullptr);
    GameObject* go = road->gameObject();
    EXPECT_EQ(go->transform()->parent(), container->transform());
    EXPECT_TRUE(Near(go->transform()->localPosition(), AllRoad::kRoadLocalPosition));
    EXPECT_TRUE(Near(go->transform()->localScale(), glm::vec3(1)));
    EXPECT_TRUE(Near(go->transform()->position(), glm::vec3(0)))
        << "the container at z = 100 puts the road at the origin";
    EXPECT_TRUE(go->activeSelf());
    ASSERT_EQ(AllRoad::Instance()->createRoadList.size(), 1u);
    EXPECT_EQ(AllRoad::Instance()->createRoadList[0].Get(), go);

    ASSERT_EQ(handovers.entries.size(), 1u);
    const auto& h = handovers.entries[0];
    EXPECT_EQ(h.road, road);
    EXPECT_EQ(h.sky, 3);
    ASSERT_TRUE(h.start && h.end && h.npc);
    EXPECT_EQ(h.start.Get(), road->StartPosObj.Get());
    EXPECT_EQ(h.end.Get(), road->EnpPosObj.Get());
    EXPECT_EQ(h.npc.Get(), road->Npc.Get());
    EXPECT_TRUE(h.start->transform()->IsChildOf(go->transform()));
    EXPECT_TRUE(Near(h.start->transform()->position(), glm::vec3(0, 0, 0)));
    EXPECT_TRUE(Near(h.end->transform()->position(), glm::vec3(0, 0, 40)));

    // The finish: tagged "End", its first child is where the runner stops.
    GameObject* finish = road->Finish.Get();
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->tag(), "End");
    ASSERT_GT(finish->transform()->childCount(), 0);
    // The road ends at z 40, and the stopping point lies kStopDistance beyond it.
    EXPECT_TRUE(
        Near(finish->transform()->GetChild(0)->position(), glm::vec3(0, 0, 40 + RoadDesc::kStopDistance)));
    ASSERT_TRUE(road->Boss);
    EXPECT_EQ(road->Boss->count, 7);
    EXPECT_TRUE(Near(road->Boss->transform()->position(), glm::vec3(0, 0, 48)));

    // Marker points, copied into posList at creation.
    ASSERT_EQ(road->posList.size(), 2u);
    EXPECT_TRUE(Near(road->posList[0], glm::vec3(0, 0, 5)));
    EXPECT_TRUE(Near(road->posList[1], glm::vec3(0.5f, 0, 30)));

    // Every element in text order, each with its pose-and-motion component.
    const std::vector<std::string> kinds = {"Gate",    "Gate",     "Gate", "Obstacle", "PlateGroup",
                                            "Hammers", "Windmill", "Star", "Character"};
    // The two markers are not in this list: they are turned into points in posList.
    ASSERT_EQ(road->NumberList.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        GameObject* e = road->NumberList[i].Get();
        ASSERT_NE(e, nullptr);
        EXPECT_NE(e->GetComponent<DressMove>(), nullptr) << e->name();
    }
    GameObject* gate = road->NumberList[0].Get();
    EXPECT_EQ(gate->layer(), 14);
    EXPECT_EQ(gate->GetComponent<NpcNumber>()->ThisNumber, "+4");
    EXPECT_TRUE(Near(gate->transform()->position(), glm::vec3(-RoadDesc::kLane, 0, 8)));
    EXPECT_TRUE(gate->GetComponent<DressMove>()->isMove == false);
    // Index 2 is the one gate written with a motion; the test of Info relies on the same gate
    // having moved.
    EXPECT_TRUE(road->NumberList[2]->GetComponent<DressMove>()->isMove);
    GameObject* obstacle = road->NumberList[3].Get();
    EXPECT_EQ(obstacle->layer(), 15);
    // The obstacle's damage travels as text in its tag.
    EXPECT_EQ(obstacle->tag(), "3");
    EXPECT_TRUE(obstacle->GetComponent<BoxCollider>()->isTrigger);
    // The plate component is on a child of the group, so it is searched for downwards from the
    // listed element.
    auto* plate = road->NumberList[4]->GetComponentInChildren<TuiTuiBan>();
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->NpcNumber, 2);

    // On the first frame the gates show their operations; a one-digit gate carries only the
    // one-digit display.
    Frames(1);
    auto* g = gate->GetComponent<NpcNumber>();
    EXPECT_EQ(g->ShiObj.Get(), nullptr);
    EXPECT_EQ(g->BaiObj.Get(), nullptr);
    ASSERT_EQ(g->m_geObjList.size(), 2u);
    // The digit models are ordered by value, so for "+4" index 4 is the one to be on.
    for (size_t i = 0; i < g->m_geObjList[0].size(); ++i)
        EXPECT_EQ(g->m_geObjList[0][i]->activeSelf(), i == 4) << i;
    for (auto& sign : g->m_geObjList[1]) EXPECT_EQ(sign->activeSelf(), sign->name() == "+") << sign->name();
    EXPECT_EQ(DigitRig::Shown(plate->m_geObjList), std::vector<int>{2});
}

// A minus sign is narrower than a plus: on a gate it stands as close to its digits as a plus
// does ("-20", not "- 20"), and every glyph the gate shows has its dark rim.
TEST_F(RoadBuild, AMinusGateReadsAsOneWord) {
    // Imported straight from text, with no file involved. The gates enter NumberList as written,
    // so index 0 is -20 and index 1 is +20.
    auto road = RoadBuilder::Import("length 40\nsky 0\nboss 5\ngates 10 -20 +20\n", "Road_T");
    ASSERT_TRUE(road && road->root());
    TheRoad* built = road->root()->GetComponent<TheRoad>();
    ASSERT_EQ(built->NumberList.size(), 2u);
    // Measures the empty space between the sign's right edge and the left edge of the tens digit,
    // in world units; an overlap would be negative.
    auto gap = [](GameObject* gate, const char* sign) {
        GameObject* shi = gate->GetComponent<NpcNumber>()->ShiObj.Get();
        EXPECT_NE(shi, nullptr);
        GameObject* s = shi ? shi->FindChild(std::string("Signs/") + sign) : nullptr;
        GameObject* tens = shi ? shi->FindChild("Tens/2") : nullptr;
        EXPECT_TRUE(s && tens) << sign;
        // A missing part has already been recorded as a failure; returning 0 avoids a null
        // dereference and makes the check on the plus gap fail too.
        if (!s || !tens) return 0.f;
        EXPECT_NE(s->FindChild("Rim"), nullptr) << sign << " has no rim";
        EXPECT_NE(tens->FindChild("Rim"), nullptr) << "the digit has no rim";
        return tens->GetComponent<MeshRenderer>()->worldBounds().min.x -
               s->GetComponent<MeshRenderer>()->worldBounds().max.x;
    };
    float minus = gap(built->NumberList[0].Get(), "-");
    float plus = gap(built->NumberList[1].Get(), "+");
    // Needed beside the comparison below, which two gaps of 0 would also satisfy.
    EXPECT_GT(plus, 0.f);
    EXPECT_NEAR(minus, plus, 0.01f) << "the minus stands apart from its digits";
}

TEST_F(RoadBuild, RoadNumbersFollowTheLevelAndWrapToTheFirstRoad) {
    // Levels past 60 do not cycle: 250 would be road 10 by remainder, but it gives road 1, as 61
    // and 0 do.
    const std::pair<int, std::string> cases[] = {{1, "Road_1"},   {60, "Road_60"}, {61, "Road_1"},
                                                 {250, "Road_1"}, {37, "Road_37"}, {0, "Road_1"}};
    for (auto& [level, name] : cases) {
        TheRoad* road = GameRoad::Instance()->CJGQ(level);
        ASSERT_NE(road, nullptr) << level;
        EXPECT_EQ(road->gameObject()->name(), name + "(Clone)") << level;
        // Lets the replaced road be destroyed before the next one is built.
        Frames(1);
    }
}

TEST_F(RoadBuild, ARebuildReplacesTheRoadAtTheEndOfTheFrame) {
    TheRoad* first = GameRoad::Instance()->CJGQ(1);
    Ref<GameObject> firstObj(first->gameObject());
    Frames(1);
    TheRoad* second = GameRoad::Instance()->CJGQ(1);
    ASSERT_NE(second, nullptr);
    // The two addresses can be compared because the first road still occupies its memory until the
    // end of the frame, so the new one cannot have been placed there.
    EXPECT_NE(second, first) << "a restart of the same level builds a fresh road";
    // Alive() turns false as soon as destruction is requested, while Get() returns the pointer
    // until the object is really destroyed. Code that holds a road across a rebuild has to ask
    // Alive().
    EXPECT_FALSE(firstObj.Alive()) << "the old road reads as gone at once";
    EXPECT_NE(firstObj.Get(), nullptr) << "and is destroyed at the end of the frame";
    // The list drops the old road at once, though the container still has it as a child until the
    // frame ends.
    EXPECT_EQ(AllRoad::Instance()->createRoadList.size(), 1u);
    Frames(1);
    EXPECT_EQ(firstObj.Get(), nullptr);
    EXPECT_EQ(container->transform()->childCount(), 1);
    EXPECT_EQ(GameRoad::Instance()->currentRoad(), second);
}

TEST_F(RoadBuild, InfoPutsEveryElementBackAndMakesItLive) {
    AssetDatabase::AddOverlay(RoadFixture("overlay"));
    TheRoad* road = GameRoad::Instance()->CJGQ(2);
    ASSERT_NE(road, nullptr);
    Frames(30);  // the moving gate slides, the windmill turns
    std::vector<glm::vec3> created;
    // Copied out before anything is disturbed, so the comparison after Info has its own record of
    // the starting places.
    for (auto& e : road->NumberList) created.push_back(e->GetComponent<DressMove>()->_startPos);

    GameObject* obstacle = road->NumberList[3].Get();
    // Position, scale and the active switch are spoiled on one element and the collider on
    // another, so that each thing Info restores has something to undo.
    obstacle->transform()->SetPosition({1, 2, 3});
    obstacle->transform()->SetLocalScale(glm::vec3(4));
    obstacle->SetActive(false);
    GameObject* gate = road->NumberList[1].Get();
    gate->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(Near(road->NumberList[2]->transform()->position(), created[2]))
        << "the moving gate has moved";

    road->Info();
    for (size_t i = 0; i < road->NumberList.size(); ++i) {
        GameObject* e = road->NumberList[i].Get();
        EXPECT_TRUE(Near(e->transform()->position(), created[i])) << e->name();
        EXPECT_TRUE(Near(e->transform()->localScale(), e->GetComponent<DressMove>()->_localScale))
            << e->name();
        EXPECT_TRUE(e->activeSelf()) << e->name();
        // Not every element has a box collider on its own object, so the check applies where one
        // is found.
        if (auto* box = e->GetComponent<BoxCollider>()) {
            EXPECT_TRUE(box->enabled()) << e->name();
        }
    }

    // An element destroyed by play (an applied gate) is skipped.
    World::Current().Destroy(gate);
    Frames(1);
    road->Info();
    // The dead entry keeps its slot, so the indices of the elements after it do not shift.
    EXPECT_FALSE(road->NumberList[1].Alive());
}

TEST_F(RoadBuild, ElementsStandWhereTheTemplateHasThemWhateverTheContainer) {
    // The container somewhere else: the road root follows it, the elements keep their template
    // world positions (they were recorded before the root was placed).
    container->transform()->SetPosition({3, 0, 40});
    AssetDatabase::AddOverlay(RoadFixture("overlay"));
    TheRoad* road = GameRoad::Instance()->CJGQ(2);
    ASSERT_NE(road, nullptr);
    // The root's local z is -100, so a container at z 40 puts it at 40 - 100 = -60, and x follows
    // the container to 3.
    EXPECT_TRUE(Near(road->transform()->position(), glm::vec3(3, 0, -60)));
    EXPECT_TRUE(Near(road->NumberList[0]->transform()->position(), glm::vec3(-RoadDesc::kLane, 0, 8)));
    // CreateOne's first argument has no effect.
    TheRoad* other = AllRoad::Instance()->CreateOne({7, 7, 7}, 2);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(Near(other->transform()->localPosition(), AllRoad::kRoadLocalPosition));
}

TEST_F(RoadBuild, FirstInitMakesTheTemplatesSleepingElementsLive) {
    AssetDatabase::AddOverlay(RoadFixture("overlay"));
    std::shared_ptr<TemplateAsset> tmpl = AllRoad::Instance()->RoadTemplate(2);
    ASSERT_TRUE(tmpl);
    TheRoad* inTemplate = tmpl->root()->GetComponent<TheRoad>();
    GameObject* sleeping = inTemplate->NumberList[3].Get();
    // The change is made in the template before the road is built from it, so the copy would start
    // out inactive, with its collider off, if the build did not wake it.
    sleeping->SetActive(false);
    sleeping->GetComponent<BoxCollider>()->SetEnabled(false);

    TheRoad* road = GameRoad::Instance()->CJGQ(2);
    ASSERT_NE(road, nullptr);
    GameObject* copy = road->NumberList[3].Get();
    // Proves that the reference was remapped to the instance; otherwise the checks below would be
    // looking at the template.
    EXPECT_NE(copy, sleeping);
    EXPECT_TRUE(copy->activeSelf());
    EXPECT_TRUE(copy->GetComponent<BoxCollider>()->enabled());
}

TEST_F(RoadBuild, AMissingRoadIsLoggedOnceAndBuildsNothing) {
    // The root now points at a folder without roads, so the lookup of road 5 cannot succeed.
    AssetDatabase::SetRoot(RoadFixture("empty"));
    ScopedLogCapture log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GameRoad::Instance()->CJGQ(5), nullptr);
        Frames(1);
    }
    // Three attempts leave two lines rather than six, so a miss is remembered and not reported
    // again on the next try.
    EXPECT_EQ(log->Count("Bundles/Prefab/Road_5"), 2u)
        << "the asset manager's miss line and the road's error, once each";
    EXPECT_TRUE(log->Contains(LogLevel::Error, "road 5 has no road template at 'Bundles/Prefab/Road_5'"));
    EXPECT_TRUE(AllRoad::Instance()->createRoadList.empty());
    EXPECT_EQ(container->transform()->childCount(), 0);
    // The handover is sent on each failed attempt, although the log line is not repeated.
    ASSERT_EQ(handovers.entries.size(), 3u);
    for (auto& h : handovers.entries) {
        EXPECT_EQ(h.road, nullptr);
        EXPECT_FALSE(h.start || h.end || h.npc) << "the player is told there is no road";
    }
}

TEST_F(RoadBuild, ABrokenRoadNamesTheRoadAndTheLineAndBuildsNothing) {
    AssetDatabase::AddOverlay(RoadFixture("broken"));
    ScopedLogCapture log;
    // A good road is built first, so that the failure has something to clear away.
    TheRoad* before = GameRoad::Instance()->CJGQ(1);
    ASSERT_NE(before, nullptr);
    Frames(1);
    // The parse error makes the build return null, and the message checked below gives the file
    // and the line to mend.
    EXPECT_EQ(GameRoad::Instance()->CJGQ(3), nullptr);
    EXPECT_TRUE(
        log->Contains(LogLevel::Error, "Road_3.road line 6: obstacle damage 'big' is not a decimal integer"));
    Frames(1);
    EXPECT_EQ(GameRoad::Instance()->currentRoad(), nullptr)
        << "the old road is cleared, no half-built road stands";
    // One entry for the good road and one for the failure, the second without a road.
    ASSERT_EQ(handovers.entries.size(), 2u);
    EXPECT_EQ(handovers.entries[1].road, nullptr);
}

TEST_F(RoadBuild, WithoutAContainerInTheSceneOneIsMade) {
    // Destroyed immediately rather than at the end of the frame, so no container is left when the
    // road is built on the next lines.
    World::Current().DestroyImmediate(container);
    container = nullptr;
    TheRoad* road = GameRoad::Instance()->CJGQ(1);
    ASSERT_NE(road, nullptr);
    AllRoad* made = AllRoad::Instance();
    ASSERT_NE(made, nullptr);
    // The container made on demand must stand at the same place as one from the scene, because the
    // road's local offset relies on it to land at the origin.
    EXPECT_TRUE(Near(made->transform()->position(), AllRoad::kContainerPosition));
    EXPECT_TRUE(Near(road->transform()->position(), glm::vec3(0)));
}

}  // namespace
}  // namespace td::test
