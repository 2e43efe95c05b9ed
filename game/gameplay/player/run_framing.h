// How the run camera keeps the player's number in view: the number stands on its feet whatever
// its size (its body is lifted as it grows, its feet grow with it), and the camera backs away
// along its own line of sight, and rises with the number's middle, so that the number never
// takes more than about 60% of the screen's width or 55% of its height.
//
// Plain arithmetic on the number's nominal size (the digit models' layout and the body's scale
// rule), so the camera does not breathe with the digits' pop animations.
#pragma once

namespace td {

struct NumberExtent {
    float width = 0;   // world units, the digits shown side by side
    float height = 0;  // world units, one digit
};

struct RunFraming {
    float pull = 1;  // the camera's offset from the player, times this
    float lift = 0;  // world units the camera rises by, with the number's middle
};

// The digits the display shows for a value: up to three (four or more keep three digits).
int ShownDigitCount(int value);
// The nominal size of the number showing value, at body scale bodyScale.
NumberExtent NumberExtentFor(int value, float bodyScale);
// The framing for a number of this size, seen by a camera with a vertical field of view of
// fovYDegrees on a screen of this aspect (width / height), from an offset whose distance along
// the line of sight is viewDistance. rest is the tallest number that is framed without a lift.
RunFraming FramingFor(const NumberExtent& number, const NumberExtent& rest, float fovYDegrees, float aspect,
                      float viewDistance);

// The number body's local height above the model's origin and the feet's scale, so that a
// number of body scale bodyScale stands on feet of its own size (restScale: the body scale at
// which the scene's layout is drawn).
struct NumberStance {
    float bodyY = 0;
    float feetScale = 1;
    float feetY = 0;
};
NumberStance NumberStanceFor(float bodyScale, float restScale, float restFeetY);

}  // namespace td
