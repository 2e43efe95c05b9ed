/*
 * Draws test ads over the game and passes presses on them to the local ad network, which holds the
 * real ad state. Create builds the banner, medium rectangle and full-screen panels once, all
 * hidden, and registers a refresh hook. The hook calls Sync, which copies the network's state into
 * the panels. Buttons change no panel themselves: they only tell the network, and the result shows
 * at the next Sync. State reports what the panels show for the dump.
 */
#include "game/ui/test_ad_screen.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/gameobject.h"
#include "engine/core/world.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "platform/outside_services.h"

namespace td {
namespace {

// The single screen: Create returns it while it exists and builds a new one otherwise.
Ref<TestAdScreen> g_screen;

// Creates a child with its rectangle set in one go. The banner, for example, has anchors from {0,
// 0} to {1, 0} and size {0, 100}: it spans the parent's width at the bottom and is 100 high.
GameObject* Child(GameObject* parent, const char* name, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pivot,
                  glm::vec2 pos, glm::vec2 size) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* rt = go->AddComponent<ui::RectTransform>();
    rt->anchorMin = aMin;
    rt->anchorMax = aMax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go;
}

ui::Image* Fill(GameObject* go, glm::vec4 color) {
    auto* img = go->AddComponent<ui::Image>();
    img->sprite = Sprites::kBuiltinWhite;
    img->color = color;
    return img;
}

// The text gets an object of its own, stretched over the whole parent, so a parent that already
// carries an image can have a label as well.
ui::Text* Label(GameObject* parent, const char* name, const std::string& text, float size, glm::vec4 color) {
    GameObject* go = Child(parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* t = go->AddComponent<ui::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->bestFit = true;
    return t;
}

// Looked up anew at each use and not stored, since it can be null; callers test the result.
LocalAdNetwork* Network() { return OutsideServices::LocalAds(); }

}  // namespace

TestAdScreen* TestAdScreen::Existing() { return g_screen.Get(); }

TestAdScreen* TestAdScreen::Create(World& world) {
    if (TestAdScreen* s = g_screen.Get()) return s;
    GameObject* root = world.CreateObject("TestAds");
    // The screen has to outlive scene loads, because g_screen and the refresh hook go on using it.
    world.DontDestroyOnLoad(root);
    auto* canvas = root->AddComponent<ui::Canvas>();
    canvas->sortingOrder = SortingOrder;
    auto* screen = root->AddComponent<TestAdScreen>();
    g_screen = Ref<TestAdScreen>(screen);

    const glm::vec4 white{1, 1, 1, 1};
    GameObject* banner = Child(root, "Banner", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 100});
    Fill(banner, {0, 0, 0, 1});
    // The listener captures nothing and asks for the network when pressed, so it holds no pointer
    // that could go stale.
    banner->AddComponent<ui::Button>()->AddListener([] {
        if (auto* n = Network()) n->ClickAdView(AdFormat::Banner);
    });
    screen->m_bannerLabel = Ref<ui::Text>(Label(banner, "Label", "Test ad - banner", 36, white));
    banner->SetActive(false);

    GameObject* mrec = Child(root, "MRec", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {600, 500});
    Fill(mrec, {0.16f, 0.2f, 0.27f, 1});
    mrec->AddComponent<ui::Button>()->AddListener([] {
        if (auto* n = Network()) n->ClickAdView(AdFormat::MRec);
    });
    Label(mrec, "Label", "Test ad - medium rectangle", 40, white);
    mrec->SetActive(false);

    GameObject* full = Child(root, "Fullscreen", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    full->GetComponent<ui::RectTransform>()->ignoreSafeArea = true;
    Fill(full, {0.06f, 0.08f, 0.12f, 1});
    full->AddComponent<ui::Blocker>();
    GameObject* click = Child(full, "ClickArea", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {640, 640});
    Fill(click, {0.2f, 0.45f, 0.85f, 1});
    click->AddComponent<ui::Button>()->AddListener([] {
        if (auto* n = Network()) n->ClickAdOnScreen();
    });
    screen->m_title = Ref<ui::Text>(Label(click, "Title", "Test ad", 72, white));
    // Anchors and pivot all sit at the parent's top left corner, so {30, -30} is a margin of 30
    // inwards from both edges. Close mirrors this at the top right with {-30, -30}.
    GameObject* countdown = Child(full, "Countdown", {0, 1}, {0, 1}, {0, 1}, {30, -30}, {420, 90});
    screen->m_countdown = Ref<ui::Text>(Label(countdown, "Label", "", 40, white));
    screen->m_countdown->alignH = ui::TextAlignH::Left;
    GameObject* close = Child(full, "Close", {1, 1}, {1, 1}, {1, 1}, {-30, -30}, {300, 90});
    Fill(close, {0.8f, 0.2f, 0.2f, 1});
    close->AddComponent<ui::Button>()->AddListener([] {
        if (auto* n = Network()) n->CloseAdOnScreen();
    });
    screen->m_closeLabel = Ref<ui::Text>(Label(close, "Label", "Close", 34, white));
    GameObject* finish = Child(full, "Finish", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 80}, {520, 120});
    Fill(finish, {0.2f, 0.65f, 0.3f, 1});
    finish->AddComponent<ui::Button>()->AddListener([] {
        if (auto* n = Network()) n->CompleteAdOnScreen();
    });
    Label(finish, "Label", "Watch to the end", 40, white);
    full->SetActive(false);

    screen->m_banner = Ref<GameObject>(banner);
    screen->m_mrec = Ref<GameObject>(mrec);
    screen->m_full = Ref<GameObject>(full);
    screen->m_finish = Ref<GameObject>(finish);
    // The hook holds a Ref and not the raw pointer, so a call after the screen is destroyed does
    // nothing.
    Ref<TestAdScreen> ref(screen);
    ui::UiSystem::Of(world).AddRefreshHook(screen, [ref] {
        if (TestAdScreen* s = ref.Get()) s->Sync();
    });
    return screen;
}

void TestAdScreen::Sync() {
    LocalAdNetwork* net = Network();
    GameObject* banner = m_banner.Get();
    GameObject* mrec = m_mrec.Get();
    GameObject* full = m_full.Get();
    if (!banner || !mrec || !full) return;
    // Both start as false, so a panel whose ad view was hidden, unloaded or removed is switched
    // off below. Without a network both go off.
    bool showBanner = false, showMrec = false;
    if (net) {
        for (const auto& v : net->AdViews()) {
            if (!v.visible || !v.loaded) continue;
            // Formats other than Banner use the medium rectangle panel. Views of one format share
            // one panel, so the last visible one in the list sets its position.
            GameObject* target = v.format == AdFormat::Banner ? banner : mrec;
            (v.format == AdFormat::Banner ? showBanner : showMrec) = true;
            auto* rt = target->GetComponent<ui::RectTransform>();
            float y = v.position == AdViewPosition::TopCenter ? 1.f : v.position == AdViewPosition::Centered ? 0.5f : 0.f;
            // Anchors and pivot move together so the panel lies flush with its edge: at 1 its top
            // meets the top of the screen, at 0 its bottom meets the bottom. The horizontal values
            // from Create stay as they are.
            rt->anchorMin.y = rt->anchorMax.y = rt->pivot.y = y;
            // Only the banner takes the ad view's background. Its channels run from 0 to 255 and
            // are scaled to 0 to 1, so 51 becomes 0.2.
            if (v.format == AdFormat::Banner && v.background)
                if (auto* img = target->GetComponent<ui::Image>())
                    img->color = glm::vec4(v.background->r, v.background->g, v.background->b, v.background->a) / 255.f;
        }
    }
    // SetActive is called only on a change, since Sync runs at every refresh.
    if (banner->activeSelf() != showBanner) banner->SetActive(showBanner);
    if (mrec->activeSelf() != showMrec) mrec->SetActive(showMrec);

    const LocalAdNetwork::ScreenAd* ad = net ? net->AdOnScreen() : nullptr;
    // Done before the early return, so the full-screen panel is hidden once no ad is on screen.
    // Its texts then keep their last values until the next ad.
    if (full->activeSelf() != (ad != nullptr)) full->SetActive(ad != nullptr);
    if (!ad) return;
    bool rewarded = ad->format == AdFormat::Rewarded;
    if (ui::Text* t = m_title.Get()) t->text = rewarded ? "Test ad\nRewarded video" : "Test ad\nInterstitial";
    if (ui::Text* t = m_closeLabel.Get()) t->text = rewarded ? "Close: no reward" : "Close";
    double left = net->SecondsLeft();
    std::string countdown;
    // A negative value means that no countdown is running and the ad waits for a press. Otherwise
    // the seconds are rounded up: 4.2 shows as 5, and 0 appears only when the time is used up.
    if (left >= 0) {
        int secs = int(std::ceil(left));
        // A rewarded countdown promises the reward only if the policy settles the ad as complete;
        // under other policies it just says that the ad ends.
        const char* what = !rewarded ? "Closes in " : net->policy().settle == AdSettle::Complete ? "Reward in " : "Ends in ";
        countdown = what + std::to_string(secs) + " s";
    } else {
        countdown = rewarded ? "Watch to the end for the reward" : "Close when done";
    }
    if (ui::Text* t = m_countdown.Get()) t->text = countdown;
    // The finish button is offered only for a rewarded ad without a countdown, where the player
    // has to end it by hand.
    if (GameObject* f = m_finish.Get(); f && f->activeSelf() != (rewarded && left < 0)) f->SetActive(rewarded && left < 0);
}

Json TestAdScreen::State() const {
    Json j = Json::object();
    GameObject* banner = m_banner.Get();
    GameObject* mrec = m_mrec.Get();
    GameObject* full = m_full.Get();
    j["banner"] = banner && banner->activeSelf();
    j["mrec"] = mrec && mrec->activeSelf();
    // Panel visibility and texts are as the last Sync left them, while the format is asked from
    // the network now. If the ad has gone since that Sync, the format is an empty string and
    // closeForfeitsReward is false.
    if (full && full->activeSelf()) {
        LocalAdNetwork* net = Network();
        const LocalAdNetwork::ScreenAd* ad = net ? net->AdOnScreen() : nullptr;
        Json f = Json::object();
        f["format"] = ad ? (ad->format == AdFormat::Rewarded ? "rewarded" : "interstitial") : "";
        f["countdown"] = m_countdown ? m_countdown->text : "";
        f["close"] = m_closeLabel ? m_closeLabel->text : "";
        f["closeForfeitsReward"] = ad && ad->format == AdFormat::Rewarded;
        GameObject* finish = m_finish.Get();
        f["watchToTheEnd"] = finish && finish->activeSelf();
        j["fullscreen"] = f;
    } else {
        // An explicit null keeps the "fullscreen" key present when no ad is shown.
        j["fullscreen"] = nullptr;
    }
    return j;
}

}  // namespace td
