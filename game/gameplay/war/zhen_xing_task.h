// The formation task both sides of the boss war run (the player's on MyGame, the boss's on
// BossRole): take n figures from the side's pool and lay them out ring by ring (zhen_xing.h),
// one ring every 0.05 s; 0.4 s after the last ring turn them towards the camera and grow them to
// full size; 1 s later set them fighting. The side's formation list receives this war's figures
// in placement order.
//
// The task reports to BossWar when it starts, how many figures it placed, and when they were set
// fighting, so that a war one side cannot fight is ended by the numbers (my_game_war.cpp).
#pragma once
#include <functional>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/task.h"
#include "game/gameplay/war/zhen_xing.h"

namespace td {

class Ball;

// list belongs to the component that hosts the task (it lives as long as the task runs). After
// every pause the task asks current() whether its war is still on (a level preparation ends it)
// and stops quietly when it is not.
Task RunZhenXing(const ZhenXingSide& side, int n, std::vector<Ref<Ball>>& list,
                 std::function<bool()> current);

}  // namespace td
