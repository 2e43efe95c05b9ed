// Feedback on every change of the number: the value floats up in its operation's colour with its
// own sign, a loss flashes red and shakes the view, a block squashes the number, a number used up
// topples over, and the game's random sequence is left alone by all of it.
#include "engine/audio/audio_clip.h"
#include "engine/audio/install.h"
#include "engine/core/random.h"
#include "game/gameplay/effects/run_feedback.h"
#include "run_fixture.h"

namespace td::test {
namespace {

using FeedbackTest = RunTest;

TEST_F(FeedbackTest, EveryGateShowsItsValueInItsOperationsColourAndOnlyLossesFlashAndShake) {
    struct Case {
        const char* op;
        const char* text;
        bool hit;
    };
    const Case cases[] = {{"+5", "+5", false}, {"x2", "×2", false}, {"-3", "-3", true}, {"/2", "÷2", true}};
    MyGame& p = *player();
    User::Instance()->Data().curNumberLv = 40;
    GameCenter::Existing()->CSH();
    StartRun();
    Frames(5);
    std::vector<glm::vec4> colours;
    for (const Case& c : cases) {
        PutGate(c.op, 0.6f);
        ASSERT_TRUE(RunUntil([&] { return !p.feedback().floaters().empty(); }, 2)) << c.op;
        const RunFeedback::Floater& f = p.feedback().floaters().back();
        EXPECT_EQ(f.text, c.text);
        colours.push_back(f.color);
        EXPECT_EQ(p.feedback().flashAlpha() > 0, c.hit) << c.op;
        EXPECT_EQ(p.feedback().shakeLeft() > 0, c.hit) << c.op;
        RunFor(1.0);  // the value floats away, the flash fades
        EXPECT_TRUE(p.feedback().floaters().empty()) << c.op << " never went away";
        EXPECT_EQ(p.feedback().flashAlpha(), 0.f);
    }
    // Gains are warm (more red and green than blue), losses red; every sign has its own colour.
    for (int i : {0, 1}) EXPECT_GT(colours[i].g, colours[i].b) << cases[i].op;
    for (int i : {2, 3}) EXPECT_GT(colours[i].r, 2 * colours[i].g) << cases[i].op;
    for (size_t i = 0; i < colours.size(); ++i)
        for (size_t j = i + 1; j < colours.size(); ++j) EXPECT_NE(colours[i], colours[j]) << i << " " << j;
}

TEST_F(FeedbackTest, AFloatingValueStaysOpaqueThenFadesEveryGlyphItShows) {
    // Values of different lengths reuse the same text objects: each fades all the glyphs it
    // shows (and its outlines), whether they were there before or made for it.
    MyGame& p = *player();
    User::Instance()->Data().curNumberLv = 40;
    GameCenter::Existing()->CSH();
    StartRun();
    Frames(5);
    for (const char* op : {"+25", "x2", "+100"}) {
        PutGate(op, 0.6f);
        ASSERT_TRUE(RunUntil([&] { return !p.feedback().floaters().empty(); }, 2)) << op;
        GameObject* value = p.feedback().floaters().back().obj.Get();
        ASSERT_NE(value, nullptr);
        const size_t glyphs = 2 * (std::string(op).size());
        auto alphas = [&] {
            std::vector<float> out;
            for (MeshRenderer* r : value->GetComponentsInChildren<MeshRenderer>()) out.push_back(r->color.a);
            return out;
        };
        ASSERT_EQ(alphas().size(), glyphs) << op;
        for (float a : alphas()) EXPECT_EQ(a, 1.f) << op << " is opaque at first";
        RunFor(RunFeedback::kFloatSeconds * 0.85);
        ASSERT_FALSE(p.feedback().floaters().empty()) << op;
        const std::vector<float> late = alphas();
        ASSERT_EQ(late.size(), glyphs) << op;
        for (float a : late) {
            EXPECT_LT(a, 0.7f) << op << " fades near its end";
            EXPECT_EQ(a, late[0]) << op << " fades as one";
        }
        RunFor(0.5);
        ASSERT_TRUE(p.feedback().floaters().empty()) << op;
    }
}

TEST_F(FeedbackTest, ABlockSquashesTheNumberAndAUsedUpNumberTopplesOver) {
    MyGame& p = *player();
    User::Instance()->Data().curNumberLv = 10;
    GameCenter::Existing()->CSH();
    StartRun();
    Frames(5);
    Transform* model = p.anima->transform();
    PutObstacle(3, 0.6f);
    ASSERT_TRUE(RunUntil([&] { return p.MyNumber == 7; }, 2));
    Frames(1);
    EXPECT_LT(model->localScale().y, 0.9f) << "squashed against the block";
    EXPECT_GT(p.feedback().flashAlpha(), 0.f);
    RunFor(0.6);
    EXPECT_NEAR(model->localScale().y, 1.f, 1e-4) << "and springs back";

    PutGate("-9", 0.6f);
    ASSERT_TRUE(RunUntil([&] { return State() == GameType::GameFaile; }, 2));
    RunFor(1.5);
    glm::vec3 up = model->rotation() * glm::vec3(0, 1, 0);
    EXPECT_LT(up.y, 0.5f) << "the used-up number lies on the road";
    EXPECT_LT(model->localScale().y, 0.1f) << "and sinks away";
    GameCenter::Existing()->CSH();
    EXPECT_NEAR((model->rotation() * glm::vec3(0, 1, 0)).y, 1.f, 1e-4) << "the next try stands it up";
    EXPECT_NEAR(model->localScale().y, 1.f, 1e-4);
}

TEST(RunFeedbackSounds, GatePingsRiseWithTheNumberAndEverySoundIsPackaged) {
    struct Case {
        int value;
        const char* ping;
    };
    const Case cases[] = {{1, "ping0"},   {3, "ping0"},   {4, "ping1"},   {39, "ping2"},  {40, "ping3"},
                          {139, "ping3"}, {499, "ping4"}, {500, "ping5"}, {1180, "ping5"}};
    for (const Case& c : cases) EXPECT_EQ(MyGame::GainPing(c.value), c.ping) << c.value;
    InstallAudioComponents();  // the sound kind
    AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
    for (const char* name :
         {"ping0", "ping1", "ping2", "ping3", "ping4", "ping5", "thud", "pop", "coin", "fail", "win"})
        EXPECT_TRUE(AssetDatabase::Load<AudioClip>(std::string("Sound/") + name)) << name;
}

TEST(RunFeedbackAlone, CelebratingDrawsNoNumberFromTheGamesRandomSequence) {
    World world;
    Random::InitState(11);
    int expected = Random::Range(0, 1000000);
    Random::InitState(11);
    RunFeedback fx;
    fx.Celebrate({0, 0, 0}, 2, 30);
    fx.FloatValue("+5", RunFeedback::OperationColor('+'), {0, 1, 0}, 0.4f);
    fx.Shake(0.1f, 0.3f);
    for (int i = 0; i < 30; ++i) fx.Tick(1.f / 60, nullptr);
    EXPECT_GT(fx.piecesFlying(), 0);
    EXPECT_EQ(Random::Range(0, 1000000), expected);
    for (int i = 0; i < 300; ++i) fx.Tick(1.f / 60, nullptr);
    EXPECT_EQ(fx.piecesFlying(), 0) << "confetti and coins land and go";
}

}  // namespace
}  // namespace td::test
