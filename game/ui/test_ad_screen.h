// TestAdScreen: the local ad network's test ads, drawn by the UI above everything else (canvas
// order 32000), in the window and in headless screenshots alike.
//
//   banner              a strip 100 units tall across the bottom of the safe area (the top for
//                       a top banner), in the banner's background colour; a press is a click
//   medium rectangle    600 x 500 units (300 x 250 points), centred at the bottom of the safe
//                       area; a press is a click
//   interstitial and    the whole screen, with "Test ad" and the format, the countdown to the
//   rewarded            ad's own end, a close control at the top right (on a rewarded ad it
//                       says that closing now gives up the reward) and a click area in the
//                       middle; a rewarded ad that waits for its viewer (manual settle) also
//                       has "Watch to the end". While one is up it owns every press: a blocker
//                       under it stops everything beneath.
//
// It mirrors the network's state whenever the UI is laid out, so a press always meets the ad
// that is really on screen.
#pragma once
#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"

namespace td {

class World;

class TestAdScreen : public Component {
    TD_COMPONENT(TestAdScreen, Component)
  public:
    static constexpr int SortingOrder = 32000;
    // Builds the screen in the world (kept across scene loads) unless it has one.
    static TestAdScreen* Create(World& world);
    static TestAdScreen* Existing();

    void Sync();
    // For the state dump: what the player sees of the ads.
    Json State() const;
    void LateUpdate() override { Sync(); }

  private:
    Ref<GameObject> m_banner, m_mrec, m_full, m_finish;
    Ref<ui::Text> m_bannerLabel, m_title, m_countdown, m_closeLabel;
};

}  // namespace td
