// Number gates: the sign, digit and question-mark models each gate shows, from the packaged gate
// template with all three displays.
#include "game/gameplay/gates/npc_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "road_fixture.h"

namespace td::test {
namespace {

const char* const kGate = "Bundles/Prefab/Elements/Gate";

// Which models of a display are on: one string per group, "-" for off, the model's name for on.
std::vector<std::string> Shown(GameObject* display) {
    // A missing display gives an empty list, which differs from a display whose groups are all
    // off, such as {"-", "-", "-"}.
    std::vector<std::string> out;
    if (!display) return out;
    for (int g = 0; g < display->transform()->childCount(); ++g) {
        Transform* group = display->transform()->GetChild(g);
        // Names are joined with commas, so a group that wrongly lights two models reads "5,6" and
        // fails the comparison instead of hiding the extra one.
        std::string on;
        for (int i = 0; i < group->childCount(); ++i)
            if (group->GetChild(i)->gameObject()->activeSelf())
                on += (on.empty() ? "" : ",") + group->GetChild(i)->gameObject()->name();
        out.push_back(on.empty() ? "-" : on);
    }
    return out;
}

// One row of the table. Each vector has one entry per group in child order: two for the one-digit
// display, three for the two-digit one and four for the three-digit one.
struct GateCase {
    const char* text;
    std::vector<std::string> ge, shi, bai;  // groups of each display
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter,
// so a failing case is named by its text rather than by a dump of the struct.
void PrintTo(const GateCase& c, std::ostream* os) {
    *os << c.text;
}

class GateShows : public RoadTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateShows, ItsSignAndOperand) {
    const GateCase& c = GetParam();
    auto tmpl = AssetDatabase::Load<TemplateAsset>(kGate);
    ASSERT_TRUE(tmpl);
    GameObject* go = World::Current().Instantiate(tmpl->root());
    // A rotation unlike the expected one, so the tilt checked below must come from the component
    // and not from the template.
    go->transform()->SetLocalEulerAngles({0, 30, 10});
    auto* gate = go->GetComponent<NpcNumber>();
    // Set before the first frame, because that is when the gate reads its text and chooses the
    // models.
    gate->ThisNumber = c.text;
    Frames(1);
    EXPECT_EQ(Shown(gate->GeObj.Get()), c.ge) << c.text;
    EXPECT_EQ(Shown(gate->ShiObj.Get()), c.shi) << c.text;
    EXPECT_EQ(Shown(gate->BaiObj.Get()), c.bai) << c.text;
    // Tilted back by 5 degrees, whatever it was.
    const glm::vec3 e = go->transform()->localEulerAngles();
    EXPECT_NEAR(e.x, 5, 1e-3f);
    EXPECT_NEAR(std::fmod(e.y + 180, 360) - 180, 0, 1e-3f);
    EXPECT_NEAR(std::fmod(e.z + 180, 360) - 180, 0, 1e-3f);
    // Nothing changes after the first frame.
    Frames(3);
    EXPECT_EQ(Shown(gate->GeObj.Get()), c.ge) << c.text;
}

using S = std::vector<std::string>;
// Digit groups run from units upward with the sign last, so "x12" reads 2, 1, x and "/150" reads
// 0, 5, 1, /. The operand's length picks the display and the other two stay dark; "?" counts as
// one digit. Four digits fit none of them, so "x1000" shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, GateShows,
    ::testing::Values(GateCase{"+5", S{"5", "+"}, S{"-", "-", "-"}, S{"-", "-", "-", "-"}},
                      GateCase{"x12", S{"-", "-"}, S{"2", "1", "x"}, S{"-", "-", "-", "-"}},
                      GateCase{"+?", S{"?", "+"}, S{"-", "-", "-"}, S{"-", "-", "-", "-"}},
                      GateCase{"/150", S{"-", "-"}, S{"-", "-", "-"}, S{"0", "5", "1", "/"}},
                      GateCase{"-9", S{"9", "-"}, S{"-", "-", "-"}, S{"-", "-", "-", "-"}},
                      GateCase{"-0", S{"0", "-"}, S{"-", "-", "-"}, S{"-", "-", "-", "-"}},
                      GateCase{"x1000", S{"-", "-"}, S{"-", "-", "-"}, S{"-", "-", "-", "-"}}));

using GateModels = RoadTest;

TEST_F(GateModels, EveryModelIsARealGlyphMesh) {
    auto tmpl = AssetDatabase::Load<TemplateAsset>(kGate);
    ASSERT_TRUE(tmpl);
    // The template's own component is read without making an instance, so the models are checked
    // as they are stored.
    auto* gate = tmpl->root()->GetComponent<NpcNumber>();
    int models = 0;
    for (GameObject* display : {gate->GeObj.Get(), gate->ShiObj.Get(), gate->BaiObj.Get()}) {
        ASSERT_NE(display, nullptr);
        NpcNumber::Groups groups;
        NpcNumber::CollectGroups(display, groups);
        for (auto& [k, list] : groups)
            for (auto& m : list) {
                auto* r = m->GetComponent<MeshRenderer>();
                ASSERT_NE(r, nullptr) << m->name();
                std::string error;
                // Looking the mesh up proves that the name resolves; the error text is printed
                // with it when it does not.
                EXPECT_NE(RenderAssets::FindMesh(r->mesh, &error), nullptr) << r->mesh << ": " << error;
                ++models;
            }
    }
    // The digit groups hold 0-9 by index; the one-digit group ends with the question mark.
    NpcNumber::Groups ge;
    NpcNumber::CollectGroups(gate->GeObj.Get(), ge);
    // Ten digits and the question mark. The size is asserted first because the lines below index
    // up to 10.
    ASSERT_EQ(ge[0].size(), 11u);
    for (int d = 0; d < 10; ++d)
        EXPECT_EQ(ge[0][size_t(d)]->GetComponent<MeshRenderer>()->mesh, "builtin:digit:" + std::to_string(d));
    EXPECT_EQ(ge[0][10]->name(), "?");
    // By display: 11 + 4 for one digit, 10 + 10 + 4 for two and 10 + 10 + 10 + 4 for three, 73 in
    // total. Each display closes with four signs, and a model added to the gate template has to be
    // added here.
    EXPECT_EQ(models, 11 + 4 + 10 + 10 + 4 + 10 + 10 + 10 + 4);
}

TEST_F(GateModels, AnOperandWithoutItsDisplayIsReportedAsLevelData) {
    // Built by hand with just the one-digit display, so the two digits of "+25" have nowhere to be
    // shown.
    GameObject* go = GameObject::Create("Gate");
    GameObject* ge = GameObject::Create("Ge", go->transform());
    GameObject::Create("Digits", ge->transform());
    GameObject::Create("Signs", ge->transform());
    auto* gate = go->AddComponent<NpcNumber>();
    gate->GeObj = Ref<GameObject>(ge);
    gate->ThisNumber = "+25";
    // The capture has to be in place before the frame is stepped, since the gate reports its error
    // during that frame.
    ScopedLogCapture log;
    Frames(1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "a two-digit operand needs the two-digit display"));
    // The missing display affects what is shown, not the value: the operand is still parsed and
    // stored.
    EXPECT_EQ(gate->MyNumber, 25);

    GameObject* bad = GameObject::Create("Bad");
    auto* broken = bad->AddComponent<NpcNumber>();
    // A sign followed by a letter is neither digits nor "?", so there is no operand to read.
    broken->ThisNumber = "+x";
    Frames(1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "has no decimal operand"));
}

}  // namespace
}  // namespace td::test
