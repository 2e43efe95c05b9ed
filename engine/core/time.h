// Frame time, game time and frame count, advanced by the frame loop. Headless runs use a
// fixed frame time; the window uses the real frame time capped at 0.1 s.
#pragma once
#include <cstdint>

namespace td {

class Time {
public:
    static float deltaTime() { return s_deltaTime; }
    static float time() { return float(s_time); }
    static double timeAsDouble() { return s_time; }
    static uint64_t frameCount() { return s_frameCount; }
    static int targetFrameRate() { return s_targetFrameRate; }
    static void SetTargetFrameRate(int fps) { s_targetFrameRate = fps; }
    static float realtimeSinceStartup() { return float(s_realtime); }

    // Headless runs: game time is frame count x step, so no rounding creeps in over a long run.
    static void UseFixedStep(double step) { s_fixedStep = step; }

    // Frame loop only.
    static void BeginFrame(float dt, float realDt) {
        s_deltaTime = dt;
        ++s_frameCount;
        if (s_fixedStep > 0) s_time = double(s_frameCount) * s_fixedStep;
        else s_time += dt;
        s_realtime += realDt;
    }
    static void Reset() {
        s_deltaTime = 0;
        s_time = 0;
        s_realtime = 0;
        s_frameCount = 0;
        s_targetFrameRate = -1;
        s_fixedStep = 0;
    }

private:
    static inline float s_deltaTime = 0;
    static inline double s_time = 0;
    static inline double s_realtime = 0;
    static inline uint64_t s_frameCount = 0;
    static inline int s_targetFrameRate = -1;
    static inline double s_fixedStep = 0;
};

}  // namespace td
