// LoadingUI: the loading overlay ("UtilityUI/LoadingUI", loaded by UIRoot on demand). It shows
// its frames in loadingImage, one every 0.03 s, looping: after the last frame the next update
// shows frame 0 and the time left over in that frame is dropped. Without frames it shows
// nothing (logged once).
#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/image.h"
#include "game/ui/ui_interface.h"

namespace td {

class LoadingUI : public Component, public UIInterface {
    TD_COMPONENT(LoadingUI, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("loadImages", &LoadingUI::loadImages)("loadingImage", &LoadingUI::loadingImage);
    }
    static constexpr float FrameTime = 0.03f;

    std::vector<std::string> loadImages;  // sprite paths, at least one
    Ref<ui::Image> loadingImage;
    float _timing = 0;

    void Show() override;
    void Hide() override;
    void Close() override;
    void ResetAni();
    void UpdateAni(float deltaTime);
    void Update() override;
    // The frame shown last; -1 for none.
    int shownFrame() const { return m_shown; }

  private:
    int m_shown = -1;
    bool m_reportedEmpty = false;
};

// The wait panel and the no-network panel: on their first frame they turn on their canvas's
// override sorting so they draw above the canvases behind them.
class WaiteView : public Component, public UIInterface {
    TD_COMPONENT(WaiteView, Component)
  public:
    void Start() override;
    void Show() override;
    void Hide() override;
    void Close() override;
};

class NoNetWarningUI : public Component, public UIInterface {
    TD_COMPONENT(NoNetWarningUI, Component)
  public:
    void Start() override;
    void Show() override;
    void Hide() override;
    void Close() override;
};

}  // namespace td
