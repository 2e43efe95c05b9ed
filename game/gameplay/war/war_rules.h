// The boss war's arithmetic, as plain functions: how far the fight has come (which side the
// camera follows and the share of it used up) and what the two numbers decide at the end (result
// code, reward, the boss count carried into the next try, and when GameFinish goes out).
#pragma once

namespace td {

// Progress of the fight after a count of the live figures. The camera follows the side that runs
// out: the player's when the boss's count is larger (the player will lose), the boss's otherwise.
struct WarProgress {
    bool blueTracked = false;
    int remaining = 0;  // live figures of the tracked side
    int total = 0;      // its starting count
    float p = 0;        // (total - remaining) / total; 1 for a side that started with nothing
};
WarProgress TrackWarProgress(int myNumber, int bossHp, int blue, int red);

// What the numbers decide. The player wins only with the larger number: a tie is a loss that
// carries nothing.
struct WarResult {
    bool won = false;
    int finishCode = 2;  // GameFinish argument 0: 1 won, 2 lost
    int reward = 0;      // GameFinish argument 1: the player's number minus the boss count on a win
    int bossHaveHp = 0;  // Globals.BossHaveHp afterwards
};
WarResult DecideWar(int myNumber, int bossHp);

// The result sequence's pauses, from the moment the tracked side is used up.
inline constexpr float WarResultPause = 0.5f;     // before the jump (won) or GameOverResultEvent (lost)
inline constexpr float WarStatePause = 1.f;       // then the game state is set
inline constexpr float WarLostFinishPause = 1.f;  // a lost war waits once more before GameFinish
inline constexpr float WarWonFinishDelay = WarResultPause + WarStatePause;                        // 1.5 s
inline constexpr float WarLostFinishDelay = WarResultPause + WarStatePause + WarLostFinishPause;  // 2.5 s

}  // namespace td
