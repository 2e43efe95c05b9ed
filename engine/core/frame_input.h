// FrameInput: everything from outside that one frame runs on -- its game time step, the real
// time that passed, and the pointer as sampled for it. The host (window or headless) makes one
// per frame and hands it to World::Tick; Time and Input then read it back to the game for the
// rest of the frame (Time::deltaTime(), Input::GetMouseButtonDown(0), ...).
#pragma once
#include "engine/core/input.h"

namespace td {

struct FrameInput {
    float dt = 0;          // game seconds this frame advances
    float realDt = -1;     // real seconds since the last frame; below 0: the same as dt
    PointerFrame pointer;  // pressed, released, held, position and movement this frame

    // A frame whose pointer comes from source (nullptr: no pointer events, the pointer stays
    // where it was). Each source is sampled once per frame: sampling takes its events.
    static FrameInput Sample(float dt, float realDt, PointerSource* source) {
        return FrameInput{dt, realDt, Input::SampleFrom(source)};
    }
};

}  // namespace td
