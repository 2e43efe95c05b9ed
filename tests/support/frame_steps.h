// Frame stepping shared by the test fixtures: a number of frames, a stretch of game time, up to a
// moment of game time, or until a condition holds. A fixture mixes it in and says what one frame
// is for it (a world's tick, the outside services' answers then the tick, the level runner's
// frame):
//
//     class RoadTest : public ::testing::Test, public FrameSteps<RoadTest> {
//       public:
//         void StepFrame(float dt) { world->Tick(dt); }
//     };
//
// Game time is read from Time, so the steps agree with what the game itself sees.
#pragma once
#include <algorithm>

#include "engine/core/time.h"

namespace td::test {

// The frame length of the game at 60 frames a second.
inline constexpr float kFrame = 1.0f / 60.0f;

template <class Fixture>
class FrameSteps {
  public:
    // n frames of dt.
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) StepOnce(dt);
    }
    // Frames of dt until game time has moved on by seconds; the last frame may end past it.
    void RunFor(double seconds, float dt = kFrame) { RunUntilTime(GameTimeNow() + seconds, dt); }
    // Frames of dt until game time reaches t.
    void RunUntilTime(double t, float dt = kFrame) {
        while (GameTimeNow() + kSlack < t) StepOnce(dt);
    }
    // Frames of dt until pred holds, for at most maxSeconds of game time; true when it held.
    template <class P>
    bool RunUntil(P pred, double maxSeconds = 20, float dt = kFrame) {
        const double end = GameTimeNow() + maxSeconds;
        while (!pred()) {
            if (GameTimeNow() + kSlack >= end) return false;
            StepOnce(dt);
        }
        return true;
    }
    // Moves game time on by exactly seconds: frames of dt, the last one shortened to fit.
    void Advance(double seconds, float dt = kFrame) {
        const double end = GameTimeNow() + seconds;
        while (GameTimeNow() + kSlack < end) StepOnce(float(std::min(double(dt), end - GameTimeNow())));
    }

  private:
    // Game time is a sum of float frame lengths; a moment reached within this counts as reached.
    static constexpr double kSlack = 1e-9;
    static double GameTimeNow() { return Time::timeAsDouble(); }
    void StepOnce(float dt) { static_cast<Fixture*>(this)->StepFrame(dt); }
};

}  // namespace td::test
