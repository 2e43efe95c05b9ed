/*
 * Runs a looping frame animation from accumulated time, and shows, hides or destroys the objects
 * of the overlay panels. Show and ResetAni restart the loop through UpdateAni, the same path that
 * Update feeds with each frame's delta time. Hide keeps the object for a later Show, while Close
 * destroys it.
 */
#include "game/ui/loading_ui.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"

namespace td {

void LoadingUI::Show() {
    gameObject()->SetActive(true);
    _timing = 0;
    ResetAni();
}

void LoadingUI::Hide() { gameObject()->SetActive(false); }

void LoadingUI::Close() { World::Current().Destroy(gameObject()); }

void LoadingUI::ResetAni() {
    _timing = 0;
    UpdateAni(0);
}

void LoadingUI::UpdateAni(float deltaTime) {
    ui::Image* image = loadingImage.Get();
    if (loadImages.empty()) {
        if (!m_reportedEmpty) {
            m_reportedEmpty = true;
            LogError("LoadingUI: no loading frames; nothing is shown");
        }
        // Clearing the sprite keeps a picture set earlier from staying on screen.
        if (image) image->sprite.clear();
        m_shown = -1;
        return;
    }
    _timing += deltaTime;
    // The index comes from the total time, so a long delta skips frames: 0.10 s gives index 3.
    // With four frames, 0.13 s gives index 4, which wraps to 0.
    int index = int(_timing / FrameTime);
    if (index >= int(loadImages.size())) {
        _timing = 0;
        index = 0;
    }
    m_shown = index;
    if (image) image->sprite = loadImages[size_t(index)];
}

void LoadingUI::Update() { UpdateAni(Time::deltaTime()); }

namespace {
void OverrideSorting(Component* c) {
    if (auto* canvas = c->GetComponent<ui::Canvas>()) canvas->overrideSorting = true;
}
}  // namespace

void WaiteView::Start() { OverrideSorting(this); }
void WaiteView::Show() { gameObject()->SetActive(true); }
void WaiteView::Hide() { gameObject()->SetActive(false); }
void WaiteView::Close() { World::Current().Destroy(gameObject()); }

void NoNetWarningUI::Start() { OverrideSorting(this); }
void NoNetWarningUI::Show() { gameObject()->SetActive(true); }
void NoNetWarningUI::Hide() { gameObject()->SetActive(false); }
void NoNetWarningUI::Close() { World::Current().Destroy(gameObject()); }

}  // namespace td
