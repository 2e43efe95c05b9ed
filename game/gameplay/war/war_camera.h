// The war camera: once the player's number has broken up at the finish, the camera keeps both
// crowds whole in the frame, from ten figures to the largest war. It looks down at the finish
// pose's angle at the middle of the box around every live figure of both sides and stands as
// close as that box allows, so a small war is seen from near (its figures read as figures) and
// a big one from farther away; it widens as the rings are laid out and the figures grow, and
// closes in again on the survivors. Moves are eased, never cut.
//
// Also the stage's last touch: the survivors of a war, who have all walked to the same spot,
// step apart into a loose round crowd so that six look like six.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace td {

struct WarFrameBox {
    glm::vec3 min{0}, max{0};
    bool empty = true;
    void Add(const glm::vec3& p, float radius, float height);
};

struct WarShot {
    glm::vec3 centre{0};  // the point on the ground the camera looks at
    float distance = 0;   // how far back along its line of sight it stands
};

// The closest shot of `box` for a camera turned `rotation` whose eye sits at `eyeOffset` (in
// the camera's own axes) from its object, seen with the vertical field of view fovYDegrees on a
// screen of aspect width / height, keeping a margin (0.1 = 10% of the half screen) on every side.
// freeTop and freeBottom are bands of the screen (0.25 = a quarter of its height) that the game's
// screen covers (the level label and progress bar above, the versus panel and the banner below):
// the box is framed into what is left between them, the camera lifted so its middle is there.
WarShot FrameWarBox(const WarFrameBox& box, const glm::quat& rotation, const glm::vec3& eyeOffset,
                    float fovYDegrees, float aspect, float margin, float minDistance, float freeTop = 0,
                    float freeBottom = 0);

class Transform;

// Where the i-th of a crowd stands in a loose round crowd around its middle (spacing apart).
glm::vec3 SpreadPlace(const glm::vec3& middle, int i, float spacing);
// Moves the survivors apart over a short step (their heights are kept).
void SpreadSurvivors(const std::vector<Transform*>& survivors, float spacing = 0.34f);

}  // namespace td
