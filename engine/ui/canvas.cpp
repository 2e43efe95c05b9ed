/*
 * Works out the canvas scale for a screen and registers in-scene canvases with the UI system from
 * Awake until OnDestroy.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/gameobject.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace td::ui {

// A 1125 x 2436 screen with the 750 x 1334 reference gives min(1.5, 1.83) = 1.5 and a canvas of
// 750 x 1624. A side of zero or less keeps scale 1.
CanvasFit FitCanvas(glm::vec2 screen, glm::vec2 reference) {
    CanvasFit fit;
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) {
        fit.size = glm::max(screen, glm::vec2(1));
        return fit;
    }
    fit.scale = std::min(screen.x / reference.x, screen.y / reference.y);
    fit.size = screen / fit.scale;
    return fit;
}

bool Canvas::isRootCanvas() const {
    for (GameObject* p = gameObject()->parentObject(); p; p = p->parentObject())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::Awake() {
    if (gameObject()->inScene()) UiSystem::Of(World::Current()).AddCanvas(this);
}

void Canvas::OnDestroy() {
    if (World* w = World::CurrentOrNull())
        if (auto* ui = w->GetSystem<UiSystem>()) ui->RemoveCanvas(this);
}

}  // namespace td::ui
