// Warming the gates ahead of the number: which gate's objects are asked into the cache, how many
// a frame, only once the number is close, and never through an object that is gone.
#include "game/gameplay/gates/gate_warmer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace td::test {
namespace {

// A gate of `objects` objects at (x, 0, z): a root with a chain of groups beneath it.
GameObject* MakeGate(World& world, float x, float z, int objects) {
    GameObject* root = world.CreateObject("Gate");
    root->transform()->SetPosition({x, 0, z});
    GameObject* parent = root;
    for (int i = 1; i < objects; ++i) {
        GameObject* child = world.CreateObject("Part", (i % 3 == 0 ? root : parent)->transform());
        parent = child;
    }
    return root;
}

TEST(GateWarmerTest, WarmsTheGateInTheNumbersLaneFirstOnlyOnceInReachAndNeverWhatIsGone) {
    World world;
    Time::Reset();
    // A row of three at z 10 (the far-left one large) and a gate further on.
    std::vector<GameObject*> gates = {MakeGate(world, -1, 10, 30), MakeGate(world, 0, 10, 5),
                                      MakeGate(world, 1, 10, 5), MakeGate(world, 0, 30, 5)};
    GateWarmer warmer;
    warmer.Attach({gates[3], gates[0], gates[1], gates[2]});  // nearest first, whatever the order given
    ASSERT_EQ(warmer.gateCount(), 4u);
    EXPECT_EQ(warmer.ObjectsOf(0), 30u);
    EXPECT_EQ(warmer.ObjectsOf(3), 5u);

    const float step = 0.04f;  // reach: step * kLeadFrames = 1.28
    auto warmed = [&] {
        std::vector<size_t> out;
        for (size_t i = 0; i < warmer.gateCount(); ++i) out.push_back(warmer.WarmedOf(i));
        return out;
    };
    // Far away, and the first frame (no step known yet): nothing.
    for (int frame = 0; frame <= 17; ++frame) warmer.Tick(0.9f, 8.f + step * float(frame));
    EXPECT_EQ(warmed(), (std::vector<size_t>{0, 0, 0, 0}));
    // In reach: the gate in the number's lane (x 1), then the next nearest, within a frame's share.
    warmer.Tick(0.9f, 8.76f);
    EXPECT_EQ(warmed(), (std::vector<size_t>{2, 5, 5, 0}));
    // Set back (a new try): nothing this frame.
    warmer.Tick(0.9f, 8.5f);
    EXPECT_EQ(warmed(), (std::vector<size_t>{2, 5, 5, 0}));
    // The large gate is taken before it is warmed through: its objects are passed over.
    world.DestroyImmediate(gates[0]);
    warmer.Tick(0.9f, 8.76f);
    EXPECT_EQ(warmed(), (std::vector<size_t>{30, 5, 5, 0}));
    // Past the row and up to the last gate.
    for (int frame = 0; 9.f + step * float(frame) < 29.5f; ++frame)
        warmer.Tick(0.f, 9.f + step * float(frame));
    EXPECT_EQ(warmed(), (std::vector<size_t>{30, 5, 5, 5}));
}

}  // namespace
}  // namespace td::test
