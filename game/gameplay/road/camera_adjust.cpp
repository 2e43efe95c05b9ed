#include "game/gameplay/road/camera_adjust.h"

#include "engine/core/field_codecs.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/render/camera.h"

namespace td {

void CameraAdjust::Start() {
    factWidth = float(Screen::width());
    factHeight = float(Screen::height());
    if (!(factWidth > 0) || !(factHeight > 0)) {
        // A screen without a size (a window being created) would give an infinite or NaN size.
        LogError("CameraAdjust: the screen has no size yet; the camera keeps its orthographic size");
        return;
    }
    factOrthoSize = initOrthoSize * (initWidth / initHeight) / (factWidth / factHeight);
    if (Camera* camera = GetComponent<Camera>()) camera->orthographicSize = factOrthoSize;
}

}  // namespace td
