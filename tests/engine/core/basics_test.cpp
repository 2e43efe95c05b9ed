// Small engine pieces the game leans on: seeded random ranges, the pointer's horizontal axis,
// the frame's input reaching the game, and handlers that compare equal when they are the same
// method on the same object.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/delegate.h"
#include "engine/core/input.h"
#include "engine/core/platform_info.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace td;

namespace {
// Reads what the game sees of the frame, from inside the frame.
class FrameReader : public Component {
    TD_COMPONENT(FrameReader, Component)
  public:
    // Copies the values while the frame runs, so the test can check them after Tick has returned.
    void Update() override {
        dt = Time::deltaTime();
        pressed = Input::GetMouseButtonDown(0);
        position = Input::mousePosition();
    }
    // The -1 values match no frame of the test, so an Update that did not run shows up as a
    // failure.
    float dt = -1;
    bool pressed = false;
    glm::vec2 position{-1};
};
}  // namespace

TEST(Random, SeededRangesAreRepeatableAndRespectTheirEnds) {
    Random::InitState(42);
    std::vector<int> first;
    for (int i = 0; i < 8; ++i) first.push_back(Random::Range(0, 1000));
    // The same seed again must replay the same eight numbers.
    Random::InitState(42);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Random::Range(0, 1000), first[size_t(i)]);

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        // The argument types pick the overload: int arguments leave out the upper end, float
        // arguments below allow it.
        int v = Random::Range(10, 13);  // max excluded
        ASSERT_GE(v, 10);
        ASSERT_LT(v, 13);
        seen.insert(v);
        float f = Random::Range(1.2f, 3.f);  // both ends included
        ASSERT_GE(f, 1.2f);
        ASSERT_LE(f, 3.f);
    }
    // Exactly 10, 11 and 12 must have turned up. With 2000 draws, missing one of them by chance is
    // practically impossible.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(Random::Range(5, 5), 5) << "an empty range gives its lower end";
}

TEST(FrameInput, TheFramesTimeAndPointerAreWhatTheGameReadsDuringTheFrame) {
    // Time and Input are static state shared by the tests, so they are reset here and again at the
    // end.
    Time::Reset();
    Input::Reset();
    World world;
    FrameReader* reader = world.CreateObject("Reader")->AddComponent<FrameReader>();
    FrameInput input;
    input.dt = 0.25f;
    // Differs from dt so that the checks can tell the two clocks apart: deltaTime and timeAsDouble
    // follow dt, realtimeSinceStartup follows this.
    input.realDt = 1.5f;
    input.pointer.pressed = input.pointer.held = true;
    input.pointer.position = {10, 20};
    world.Tick(input);
    EXPECT_FLOAT_EQ(reader->dt, 0.25f);
    EXPECT_TRUE(reader->pressed);
    EXPECT_EQ(reader->position, glm::vec2(10, 20));
    EXPECT_DOUBLE_EQ(Time::timeAsDouble(), 0.25);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.5f);

    // No pointer source: no press, the pointer stays where it was; the real time is the game time.
    world.Tick(FrameInput::Sample(0.5f, -1, nullptr));
    EXPECT_FALSE(reader->pressed);
    EXPECT_EQ(reader->position, glm::vec2(10, 20));
    // The real time passed was -1, so the 0.5 of game time is added instead: 1.5 + 0.5 = 2.0.
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 2.0f);
    EXPECT_EQ(Time::frameCount(), 2u);
    Time::Reset();
    Input::Reset();
}

// The expected axis is dx * 0.1 * 750 / width: 20 pixels give 2 at width 750 but 1 at 1500, and
// -10 pixels give -2 at 375.
TEST(Input, HorizontalAxisIsPixelsTimesPointOneAtTheReferenceWidth) {
    ScriptedPointer pointer;
    struct Case {
        int width;
        float dx;
        float axis;
    } cases[] = {{750, 20, 2.f}, {1500, 20, 1.f}, {375, -10, -2.f}};
    for (auto& c : cases) {
        Screen::SetSize(c.width, 1334);
        pointer.Down({100, 100});
        // Each BeginFrame with a fresh sample stands for one frame. The press counts as down in
        // this frame only; in the next one the button is merely held.
        Input::BeginFrame(Input::SampleFrom(&pointer));
        EXPECT_TRUE(Input::GetMouseButtonDown(0));
        pointer.MoveBy(c.dx);
        Input::BeginFrame(Input::SampleFrom(&pointer));
        EXPECT_FALSE(Input::GetMouseButtonDown(0));
        EXPECT_TRUE(Input::GetMouseButton(0));
        EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), c.axis) << c.width;
        pointer.Up();
        Input::BeginFrame(Input::SampleFrom(&pointer));
        EXPECT_TRUE(Input::GetMouseButtonUp(0));
        // The pointer has not moved since the last sample, so the axis is back to 0: it is the
        // movement of one frame, not a running sum.
        EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.f);
    }
    // The screen size is shared state too; this puts back the reference width.
    Screen::SetSize(750, 1334);
}

namespace {
class Listener : public Component {
    TD_COMPONENT(Listener, Component)
public:
    int hits = 0;
    void OnValue(float) { ++hits; }
    // Has the same signature as OnValue, so handlers bound to the two differ in the method alone.
    void Other(float) {}
};
}  // namespace

TEST(Delegates, SameMethodOnSameObjectIsEqualAndDiesWithItsObject) {
    World world;
    auto* a = world.CreateObject("A")->AddComponent<Listener>();
    auto* b = world.CreateObject("B")->AddComponent<Listener>();
    using H = Handler<void(float)>;
    EXPECT_TRUE(H::Bind<&Listener::OnValue>(a) == H::Bind<&Listener::OnValue>(a));
    EXPECT_FALSE(H::Bind<&Listener::OnValue>(a) == H::Bind<&Listener::OnValue>(b));
    EXPECT_FALSE(H::Bind<&Listener::OnValue>(a) == H::Bind<&Listener::Other>(a));

    Multicast<float> update;
    update += H::Bind<&Listener::OnValue>(a);
    update += H::Bind<&Listener::OnValue>(b);
    update(0.1f);
    // Removal goes by equality: this newly bound handler takes out the one added earlier for a. So
    // a is hit once and b twice.
    update -= H::Bind<&Listener::OnValue>(a);
    update(0.1f);
    EXPECT_EQ(a->hits, 1);
    EXPECT_EQ(b->hits, 2);
    H hb = H::Bind<&Listener::OnValue>(b);
    EXPECT_FALSE(hb.OwnerDestroyed());
    // b is not used after this; only the handler is asked, and it must know that its owner is
    // gone.
    world.DestroyImmediate(b->gameObject());
    EXPECT_TRUE(hb.OwnerDestroyed());
}
