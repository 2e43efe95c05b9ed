/*
 * Drives the game screen from home through the run to the level end and back. Awake and Start find
 * the layout's parts, wire the buttons and subscribe to messages; GameFinish then leads through
 * ShowResult, an interstitial and ShowEndView, and the result buttons return by GoHomeAndRebuild.
 * Two ad waits shape the flow: m_chaYe and m_jiLi are true while nothing is awaited, and a path
 * number says what the answer is for. A wait must be opened before its ad is requested, since the
 * answer can arrive inside the request. Update ends waits that last too long.
 */
#include "game/ui/game_view.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/ui_tweens.h"
#include "game/audio/audio_manager.h"
#include "game/data/app_data.h"
#include "game/data/project.h"
#include "game/data/skin_progress.h"
#include "game/data/upgrade_rules.h"
#include "game/data/user.h"
#include "game/data/utility.h"
#include "game/frame/globals.h"
#include "game/gameplay/player/game_center.h"
#include "game/gameplay/player/my_game.h"
#include "game/services/analytics_helper.h"
#include "game/services/banner_ad.h"
#include "game/services/interstitial_ad.h"
#include "game/services/mrec_ad.h"
#include "game/services/rewarded_video_ad.h"
#include "game/ui/main_view.h"
#include "game/ui/ui_manager.h"

namespace td {

namespace {

// Set in Awake and read through Existing(), whose callers must be ready for null.
Ref<GameView> g_current;

// SetActive is called just on a real change, so panels can be refreshed repeatedly without being
// activated again.
void Show(GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
}
void Show(const Ref<GameObject>& go, bool on) { Show(go.Get(), on); }
// Looks at the whole hierarchy, so a panel that is on but sits under a hidden parent does not
// count as shown.
bool Shown(const Ref<GameObject>& go) { return go && go->activeInHierarchy(); }
void SetText(const Ref<ui::Text>& t, const std::string& s) {
    if (t) t->text = s;
}
void Wire(const Ref<ui::Button>& b, std::function<void()> fn) {
    if (b) b->AddListener(std::move(fn));
}
GameObject* ObjectOf(Component* c) { return c ? c->gameObject() : nullptr; }

// Skin ids run from 0 to 8; 9 and above mean there is no skin to offer.
constexpr int kSkinCount = 9;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bad records

bool SanitizeProgress(GameData& d) {
    // True when a value was put back, which makes Awake save the record.
    bool changed = false;
    // Both bounds are allowed values: curPreId 8 stays, while 9 or -1 is logged and becomes 0.
    auto fix = [&](int32_t& v, int32_t lo, int32_t hi, int32_t def, const char* name) {
        if (v >= lo && v <= hi) return;
        LogError(std::string("GameView: the progress record's ") + name + " " + std::to_string(v) +
                 " is out of range; it is put back to " + std::to_string(def));
        v = def;
        changed = true;
    };
    fix(d.curPreId, 0, kSkinCount - 1, 0, "curPreId");
    fix(d.curNumberLv, 1, GameView::MaxNumberLv, 1, "curNumberLv");
    fix(d._showLv, 1, INT32_MAX, 1, "_showLv");
    fix(d.money, 0, INT32_MAX, 0, "money");
    // Copied after _showLv itself has been checked, so level cannot take over a bad value.
    if (d.level != d._showLv) d.level = d._showLv;
    return changed;
}

// The result holds each skin id from 0 to 8 exactly once, whatever the record contained: good
// entries in their old order, then the missing ones.
std::vector<std::pair<int, int>> SanitizeSkinEntries(const std::vector<std::pair<int, int>>& entries) {
    std::vector<std::pair<int, int>> out;
    std::set<int> seen;
    for (auto [id, state] : entries) {
        if (id < 0 || id >= kSkinCount) {
            LogError("GameView: the skin progress has an entry for skin " + std::to_string(id) +
                     ", which does not exist; it is left out");
            continue;
        }
        // The id is noted before the state is checked, so the first entry wins even with a bad
        // state: {2, 5} followed by {2, 1} leaves skin 2 as not obtained.
        if (!seen.insert(id).second) {
            LogError("GameView: the skin progress has skin " + std::to_string(id) + " twice; the first is kept");
            continue;
        }
        if (state != 0 && state != 1) {
            LogError("GameView: the skin progress has state " + std::to_string(state) + " for skin " +
                     std::to_string(id) + "; it reads as not obtained");
            state = 0;
        }
        out.push_back({id, state});
    }
    // Missing skins are added as not obtained, except skin 0, which the player owns from the
    // start. An empty record thus becomes skin 0 obtained and skins 1 to 8 open.
    for (int id = 0; id < kSkinCount; ++id)
        if (!seen.count(id)) out.push_back({id, id == 0 ? 1 : 0});
    return out;
}

// Keys run from 1 to MaxNumberLv. ShowMainNumber takes a price of 0 to mean that the upgrade is
// paid for by watching an ad.
std::map<int, int> GameView::PriceTable() {
    std::map<int, int> t;
    // The rules live with the progress data, where the career simulation reads them too.
    for (int lv = 1; lv <= MaxNumberLv; ++lv) t[lv] = UpgradePrice(lv);
    return t;
}

// ---------------------------------------------------------------------------------------------
// Creation and first frame

GameView* GameView::Existing() { return g_current.Get(); }

MainView* GameView::mainView() const { return m_mainView.Get(); }

// A missing root or child is logged and gives null, so lookups can be chained: a lost button makes
// the lookups below it null too, and the screen still starts.
GameObject* GameView::FindPath(GameObject* root, const char* rootName, const std::string& path) {
    if (!root) {
        LogError(std::string("GameView: the layout has no ") + rootName + ", so '" + path + "' under it is missing");
        return nullptr;
    }
    Transform* t = root->transform()->Find(path);
    if (!t) {
        LogError(std::string("GameView: the layout has no '") + path + "' under " + rootName +
                 "; the screen goes on without it");
        return nullptr;
    }
    return t->gameObject();
}

// Defined in this source file, so it can be instantiated just from here.
template <class T>
T* GameView::FindPathComp(GameObject* root, const char* rootName, const std::string& path) {
    GameObject* go = FindPath(root, rootName, path);
    if (!go) return nullptr;
    T* c = go->GetComponent<T>();
    if (!c)
        LogError(std::string("GameView: '") + path + "' under " + rootName + " has no " + T::StaticTypeName() +
                 "; the screen goes on without it");
    return c;
}

void GameView::Awake() {
    // From here on Existing() finds this view, also for code that runs while the shop is opened
    // below.
    g_current = Self();
    // The skin shop lives under the same canvas; it is opened once so that it wakes up, and
    // closed at once (it closes by shrinking to nothing).
    if (UIManager* ui = Globals::Instance().uiManager()) {
        if (auto* view = ui->ShowView<MainView>("MainView", std::make_shared<MainViewData>())) {
            m_mainView = Ref<MainView>(view);
            view->CloseView();
        } else {
            LogError("GameView: the layout has no skin shop view \"MainView\"");
        }
    }
    m_upLvNumberDic = PriceTable();
    m_piFuDic.clear();

    faildObj = FindPath(ResultInfo_Failed.Get(), "ResultInfo_Failed", "faild");
    soClosedObj = FindPath(ResultInfo_Failed.Get(), "ResultInfo_Failed", "soClosed");
    NumberBtn = FindPathComp<ui::Button>(MainInfo.Get(), "MainInfo", "NumberBtn");
    // Null when the button is missing; the lookups below then log "NumberBtn" as the missing root.
    GameObject* numberBtn = ObjectOf(NumberBtn.Get());
    NumLvTxt = FindPathComp<ui::Text>(numberBtn, "NumberBtn", "NumLvTxt");
    HuaFeiTxt = FindPathComp<ui::Text>(numberBtn, "NumberBtn", "NumberZuan/HuaFeiTxt");
    MianTopNumberTxt = FindPathComp<ui::Text>(MainInfo.Get(), "MainInfo", "Glob/GlobTxt");
    NumberVidoObj = FindPath(numberBtn, "NumberBtn", "Viode");
    MaxObj = FindPath(numberBtn, "NumberBtn", "Max");
    ReGlobTxt = FindPathComp<ui::Text>(ResultInfo_Success.Get(), "ResultInfo_Success", "reGlobTxtBg/ReGlobTxt");
    WinNumberTxt =
        FindPathComp<ui::Text>(ResultInfo_Success.Get(), "ResultInfo_Success", "WinBan/WinBtn/WinNumberTxt");
    HDNumberTxt =
        FindPathComp<ui::Text>(ResultInfo_Success.Get(), "ResultInfo_Success", "WinBan/HDNumberBg/HDNumberTxt");
    WinBanObj = FindPath(ResultInfo_Success.Get(), "ResultInfo_Success", "WinBan");
    m_setOpenBtn = FindPathComp<ui::Button>(MainInfo.Get(), "MainInfo", "SetOpenBtn");
    m_setCloseBtn = FindPathComp<ui::Button>(setGo.Get(), "setGo", "CloseSetBtn");
    m_noNetCloseBtn = FindPathComp<ui::Button>(WaiteViewObj.Get(), "WaiteViewObj", "CloseBtn");

    // Passes true for a click; the refreshes elsewhere pass false and buy nothing.
    Wire(NumberBtn, [this] { ShowMainNumber(true); });
    Wire(restartBtn, [this] { OnRestartBtn(); });
    Wire(nextBtn, [this] { OnNextBtn(); });
    Wire(winBtn, [this] { OnWinBtn(); });
    Wire(ShopBtn, [this] { OpenShop(); });
    Wire(shockBtn, [this] { OnShockBtn(); });
    Wire(setBtn, [this] { OnSetVibrationBtn(); });
    Wire(soundBtn, [this] { OnSoundBtn(); });
    Wire(PrivacyPolicyBtn, [this] { OpenLinkPrivacyPolicy(); });
    Wire(TermsofServiceBtn, [this] { OpenLinkTerms(); });
    Wire(AcceptContinueBtn, [this] { CloseNoticeView(); });
    Wire(startBtn, [this] { StartViewEvent(); });
    Wire(m_setOpenBtn, [this] { OpenSettings(); });
    Wire(m_setCloseBtn, [this] { CloseSettings(); });
    Wire(m_noNetCloseBtn, [this] { CloseNoNetwork(); });

    Show(waitingViewObj, false);
    Show(noAdTip, false);

    std::vector<std::pair<int, int>> entries;
    for (const SkinState& s : SkinProgress::Read()) entries.push_back({s.id, s.state});
    // The repaired list stays in memory until SaveData writes it; just the progress record is
    // saved at once when it needed a repair.
    m_piFuDic = SanitizeSkinEntries(entries);
    if (User* user = User::Instance()) {
        if (SanitizeProgress(user->Data())) user->save();
    }
}

void GameView::Start() {
    Wire(CloseShopBtn, [this] {
        PlaySound("button");
        if (MainView* shop = m_mainView.Get()) shop->CloseView();
    });
    s_bodyFont = FindPathComp<ui::Image>(SkinLiWuInfo.Get(), "SkinLiWuInfo", "bg/bodyFont");
    s_adSkinBtn = FindPathComp<ui::Button>(SkinLiWuInfo.Get(), "SkinLiWuInfo", "bg/AdSkinBtn");
    s_noSkinBtn = FindPathComp<ui::Button>(SkinLiWuInfo.Get(), "SkinLiWuInfo", "bg/NoSkinBtn");
    Wire(s_adSkinBtn, [this] { OnAdSkinBtn(); });
    Wire(s_noSkinBtn, [this] { OnNoSkinBtn(); });

    GameObject* setBtnObj = ObjectOf(setBtn.Get());
    set_openBtnObj = FindPath(setBtnObj, "setBtn", "open");
    set_closeBtnObj = FindPath(setBtnObj, "setBtn", "close");
    s_bg = FindPath(ResultInfo_Success.Get(), "ResultInfo_Success", "Heart");
    f_bg = FindPath(ResultInfo_Failed.Get(), "ResultInfo_Failed", "Heart");
    // 360000 degrees are 1000 full turns, so one turn takes 15000 / 1000 = 15 units of the tween's
    // duration.
    for (GameObject* heart : {s_bg.Get(), f_bg.Get()})
        if (heart) Tween::RotateLocal(heart->transform(), {0, 0, -360000}, 15000, RotateMode::FastBeyond360).SetLoops(-1);

    Show(LvShow, true);
    m_jingDuLevelTxt = FindPathComp<ui::Text>(GameIngObj.Get(), "GameIngObj", "luCheng/Text");
    m_jingDuBr = FindPathComp<ui::Image>(GameIngObj.Get(), "GameIngObj", "luCheng/jinduBr");
    m_vsObj = FindPath(GameIngObj.Get(), "GameIngObj", "VS");
    m_myNumberTxt = FindPathComp<ui::Text>(m_vsObj.Get(), "VS", "myTxt");
    m_bossNumberTxt = FindPathComp<ui::Text>(m_vsObj.Get(), "VS", "bossTxt");
    // The panel's resting place, taken before any level end has moved it; ResetVersusPanel puts it
    // back here.
    if (m_vsObj) _v3 = m_vsObj->transform()->position();

    m_started = true;
    ShowMain();
    if (waitingObj)
        Tween::RotateLocal(waitingObj->transform(), {0, 0, 360000}, 15000, RotateMode::FastBeyond360).SetLoops(-1);
    SetText(goldText, std::to_string(AppData::Instance()._HeartNum));
    RefreshVibrationIcons();
    RefreshSoundIcons();
    GetHuoDePiFuJinDu();

    // Subscribed after the lookups and the first ShowMain, so the handlers find their fields
    // filled.
    MsgMng::AddListener(MsgTypeEnum::PassSkin, MsgHandler::Bind<&GameView::ShowSkin>(this));
    MsgMng::AddListener(MsgTypeEnum::GameFinish, MsgHandler::Bind<&GameView::ShowResult>(this));
    MsgMng::AddListener(MsgTypeEnum::TheClothBuyFZ, MsgHandler::Bind<&GameView::TheClothBuyFZ>(this));
    MsgMng::AddListener(MsgTypeEnum::SetLuChengIngEvet, MsgHandler::Bind<&GameView::SetLuChengIng>(this));
    MsgMng::AddListener(MsgTypeEnum::OpenVsIconEvent, MsgHandler::Bind<&GameView::OpenVsIconEvent>(this));
    MsgMng::AddListener(MsgTypeEnum::SetVsNumberEvet, MsgHandler::Bind<&GameView::SetVsNumberEvet>(this));

    // The first home screen: the music, and the privacy notice of a new installation.
    if (SoundOn()) {
        m_musicStarted = true;
        PlayBGM("BGM");
    }
    FristUse();
}

void GameView::SetShowInfo() { Log("+++++++++ 2.0"); }

// ---------------------------------------------------------------------------------------------
// Every frame: the ad waits, the coin counter, the "no ad" tip, the no-network overlay.

void GameView::Update() {
    float dt = Time::deltaTime();
    if (!m_chaYe) {
        m_showChaYeTime += dt;
        if (m_showChaYeTime > AdWaitLimit) {
            Log("GameView: no interstitial within 15 s");
            // The late answer has to be dropped before the time-out acts as the answer. Otherwise
            // ShowEndView could run twice in one level end and pay the winnings twice.
            if (InterstitialAD* ad = InterstitialAD::Existing()) ad->ClearState();
            int path = m_chaYePath;
            // Closed before the path is handled, so the next step may open a wait of its own.
            EndChaYeWait();
            if (path == 0) ShowEndView(false);
            else if (path == 1) EndShowSkinEvent(false);
        }
    }
    if (!m_jiLi) {
        // The limit covers the wait for the ad to appear: an ad on screen is watched to its end.
        RewardedVideoAD* ad = RewardedVideoAD::Existing();
        if (!(ad && ad->isShowing())) m_showJiLiime += dt;
        if (m_showJiLiime > AdWaitLimit) {
            Log("GameView: no rewarded ad within 15 s");
            if (ad) ad->ClearState();
            int path = m_jiLiPath;
            EndJiLiWait();
            // Path 0 is the gift skin, 2 a wait opened by TheClothBuyFZ and 3 the fivefold
            // winnings. Path 1, the number upgrade, has charged nothing, so closing the wait is
            // enough.
            switch (path) {
                case 0: NoGaShowResult(); break;
                case 2: MsgMng::Dispatch(MsgTypeEnum::TheClothBuyFZBY); break;
                case 3:
                    // The winnings were banked with the win: nothing is lost on this way.
                    StopSound();
                    GoHomeAndRebuild();
                    break;
                default: break;
            }
        }
    }
    // A negative m_coinTime means that no count is running.
    if (m_coinTime >= 0) {
        m_coinTime += dt;
        float k = std::min(1.0f, m_coinTime / CoinCountSeconds);
        // Linear between the two amounts: from 100 to 120, halfway through CoinCountSeconds, it
        // shows 110. k stops at 1, so a long frame cannot overshoot.
        SetText(ReGlobTxt, std::to_string(m_coinFrom + int(std::lround((m_coinTo - m_coinFrom) * k))));
        if (k >= 1) m_coinTime = -1;
    }
    if (m_noAdTipLeft > 0) {
        m_noAdTipLeft -= dt;
        if (m_noAdTipLeft <= 0) Show(noAdTip, false);
    }
    // Closes the overlay without a tap. The network is asked about here just while the overlay is
    // visible, because Shown is tested first.
    if (Shown(WaiteViewObj) && Utility::CheckIsNetWork()) {
        Log("GameView: the network is back");
        Show(WaiteViewObj, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Home and run

void GameView::SetPanel(const Ref<GameObject>& go, bool on) { Show(go, on); }

void GameView::SetLevelLabel(ui::Text* text, int level) {
    if (!text) return;
    // A localised label gets the number as an argument to the "level" text; a plain one shows the
    // bare number.
    if (auto* loc = text->gameObject()->GetComponent<ui::LocalizedText>()) loc->SetKey("level", std::to_string(level));
    else text->text = std::to_string(level);
}

// May return null, and callers then treat sound and vibration as on. The error is logged once,
// since this runs on nearly every sound and icon refresh.
MyGame* GameView::Player() {
    MyGame* p = MyGame::instance.Get();
    if (!p && !m_reportedNoPlayer) {
        m_reportedNoPlayer = true;
        LogError("GameView: no player in the scene; the switches keep their defaults");
    }
    return p;
}

bool GameView::SoundOn() {
    MyGame* p = Player();
    return p ? p->isSound : true;
}

// Puts the whole screen back to its home state, whatever was open before. It runs at the start and
// after each level end, by way of GoHomeAndRebuild.
void GameView::ShowMain() {
    // Home uses the banner and the level end the medium rectangle. Both sit at the bottom of the
    // screen, so one is removed when the other is shown.
    if (BannerAD* banner = BannerAD::Instance()) banner->Show();
    if (MrecAD* mrec = MrecAD::Existing()) mrec->Destroy();
    // Ends the level-end phase: from now on ShowEndView ignores answers, and the claim buttons do
    // nothing.
    m_levelEnding = false;
    // Stops a running coin count; the home total below is written directly.
    m_coinTime = -1;
    Show(LvShow, true);
    GameData* data = User::Instance() ? &User::Instance()->Data() : nullptr;
    if (data) {
        SetLevelLabel(level_Text.Get(), data->_showLv);
        data->level = data->_showLv;
        SetText(MianTopNumberTxt, std::to_string(data->money));
    }
    SetPanel(MainInfo, true);
    SetPanel(PlayInfo, false);
    SetPanel(SkinLiWuInfo, false);
    SetPanel(ResultInfo_Success, false);
    SetPanel(ResultInfo_Failed, false);
    SetPanel(GameIngObj, false);
    ShowMainNumber(false);
    ResetVersusPanel();
    Show(m_vsObj, false);
    if (!CheckIsNetWork()) Log("断网了。。。。。");
}

void GameView::ResetVersusPanel() {
    // The level end's move up stops here, so it cannot carry the panel off after a reset.
    m_vsMove.Kill();
    if (m_vsObj) m_vsObj->transform()->SetPosition(_v3);
}

void GameView::StartViewEvent() {
    PlaySound("button");
    if (Globals::Instance().CurGameType() != GameType::GameReday) {
        Log("GameView: the level is not waiting for a start");
        return;
    }
    // Checked before the sounds are stopped, so a scene without a controller leaves the home
    // screen as it was.
    GameCenter* center = GameCenter::Existing();
    if (!center) {
        LogError("GameView: no level controller in the scene; the run does not start");
        return;
    }
    StopSound();
    center->KSYX();
    // The HUD shows only once the run has really started (a level without a road stays home).
    if (Globals::Instance().CurGameType() != GameType::GameIng) return;
    ShowPlay();
    // A panel moved up by the last level end starts the new run at its resting place.
    ResetVersusPanel();
}

void GameView::ShowPlay() {
    Show(LvShow, true);
    SetPanel(PlayInfo, true);
    SetPanel(GameIngObj, true);
    SetPanel(MainInfo, false);
    SetPanel(SkinLiWuInfo, false);
    SetPanel(ResultInfo_Success, false);
    SetPanel(ResultInfo_Failed, false);
    Show(setGo, false);
    // The bar starts empty; SetLuChengIng fills it as progress messages arrive.
    if (m_jingDuBr) m_jingDuBr->fillAmount = 0;
    if (User* u = User::Instance()) SetLevelLabel(m_jingDuLevelTxt.Get(), u->Data()._showLv);
}

void GameView::SetLuChengIng(Msg& msg) {
    // Progress is a share from 0 to 1, so a message with 1.2 fills the bar and no more.
    if (m_jingDuBr) m_jingDuBr->fillAmount = std::clamp(msg.GetParam<float>(0), 0.0f, 1.0f);
}

void GameView::OpenVsIconEvent(Msg& msg) {
    Show(m_vsObj, true);
    // Parameter 0 is the player's number and parameter 1 the boss's; SetVsNumberEvet uses the same
    // order.
    SetText(m_bossNumberTxt, std::to_string(msg.GetParam<int>(1)));
    SetText(m_myNumberTxt, std::to_string(msg.GetParam<int>(0)));
}

void GameView::SetVsNumberEvet(Msg& msg) {
    SetText(m_bossNumberTxt, std::to_string(msg.GetParam<int>(1)));
    SetText(m_myNumberTxt, std::to_string(msg.GetParam<int>(0)));
}

// Serves both as repaint and as click handler. With false it just updates the upgrade button; with
// true it also buys the upgrade or asks for the ad that pays for it.
void GameView::ShowMainNumber(bool isClik) {
    User* user = User::Instance();
    if (!user) return;
    GameData& d = user->Data();
    // The price text's parent is the badge, so hiding it removes the text and its surroundings
    // together.
    GameObject* badge = HuaFeiTxt ? HuaFeiTxt->transform()->parent()->gameObject() : nullptr;
    if (d.curNumberLv >= MaxNumberLv) {
        SetText(NumLvTxt, std::to_string(MaxNumberLv));
        Show(badge, false);
        Show(NumberVidoObj, false);
        Show(MaxObj, true);
        return;
    }
    Show(MaxObj, false);
    SetText(NumLvTxt, std::to_string(d.curNumberLv));
    // A level without an entry in the table reads as 0 and is treated as an upgrade paid by ad.
    int price = m_upLvNumberDic.count(d.curNumberLv) ? m_upLvNumberDic[d.curNumberLv] : 0;
    if (price == 0) {
        Show(badge, false);
        Show(NumberVidoObj, true);
        if (isClik) {
            PlaySound("button");
            // Opened before the request, because RewardedVideoAD answers at once when no ad is
            // ready and AdSkinEvent then closes this wait. A refusal means another rewarded ad is
            // pending, so nothing more is requested.
            if (!StartJiLiWait(1)) return;
            RequestRewarded();
        }
        return;
    }
    Show(badge, true);
    Show(NumberVidoObj, false);
    SetText(HuaFeiTxt, std::to_string(price));
    // White when affordable, red when not. State() compares with exactly this white to report
    // "affordable", so the two must change together.
    if (HuaFeiTxt) HuaFeiTxt->color = d.money >= price ? glm::vec4(1, 1, 1, 1) : glm::vec4(1, 0, 0, 1);
    if (!isClik) return;
    PlaySound("button");
    // Too little money ends the click after its sound: with 40 in hand and a price of 50 nothing
    // is taken.
    if (d.money < price) return;
    d.money -= price;
    d.curNumberLv += 1;
    SetText(NumLvTxt, std::to_string(d.curNumberLv));
    SetText(MianTopNumberTxt, std::to_string(d.money));
    SetText(HuaFeiTxt, std::to_string(m_upLvNumberDic[d.curNumberLv]));
    MsgMng::Dispatch(MsgTypeEnum::PlayNumberTiaoShiAnimator, {1});
    user->save();
    // Repaints for the new level, which may be the highest one, be paid by ad, or cost more than
    // is left.
    ShowMainNumber(false);
}

void GameView::OpenShop() {
    PlaySound("button");
    MsgMng::Dispatch(MsgTypeEnum::OpenShopEvent);
}

// Has a side effect: without a network it also opens the overlay, which Update closes once the
// connection returns.
bool GameView::CheckIsNetWork() {
    if (Utility::CheckIsNetWork()) return true;
    Show(WaiteViewObj, true);
    return false;
}

void GameView::CloseNoNetwork() {
    PlaySound("button");
    Show(WaiteViewObj, false);
}

// ---------------------------------------------------------------------------------------------
// Sound and settings

void GameView::PlaySound(const std::string& audio) {
    if (!SoundOn()) return;
    if (AudioManager* am = Globals::Instance().audioManager()) am->PlayEF(audio);
}

void GameView::PlayBGM(const std::string& audio) {
    if (!SoundOn()) return;
    if (AudioManager* am = Globals::Instance().audioManager()) am->PlayBG(audio);
}

// Stops sound effects and leaves the music playing; the argument is not used. With the sound
// switched off it does nothing.
void GameView::StopSound(const std::string&) {
    if (!SoundOn()) return;
    if (AudioManager* am = Globals::Instance().audioManager()) am->StopEF();
}

void GameView::OnSetBtn() {
    PlaySound("button");
    isSetClick = !isSetClick;
}

void GameView::RefreshVibrationIcons() {
    MyGame* p = Player();
    // Without a player in the scene the icons show "on", the same default SoundOn() uses.
    bool on = p ? p->isShock : true;
    if (GameObject* b = ObjectOf(shockBtn.Get())) {
        Transform* yes = b->transform()->Find("Shock_yes");
        Transform* no = b->transform()->Find("Shock_no");
        if (yes) Show(yes->gameObject(), on);
        if (no) Show(no->gameObject(), !on);
    }
    Show(set_openBtnObj, on);
    Show(set_closeBtnObj, !on);
}

void GameView::RefreshSoundIcons() {
    MyGame* p = Player();
    bool on = p ? p->isSound : true;
    if (GameObject* g = setGo.Get()) {
        Transform* yes = g->transform()->Find("SoundBtn/Image_yes");
        Transform* no = g->transform()->Find("SoundBtn/Image_no");
        if (yes) Show(yes->gameObject(), on);
        if (no) Show(no->gameObject(), !on);
    }
}

void GameView::OnShockBtn() {
    PlaySound("button");
    if (MyGame* p = Player()) p->isShock = !p->isShock;
    // Both vibration switches show the one setting they act on.
    RefreshVibrationIcons();
    OnSetBtn();
}

void GameView::OnSetVibrationBtn() {
    PlaySound("button");
    if (MyGame* p = Player()) p->isShock = !p->isShock;
    RefreshVibrationIcons();
}

void GameView::OnSoundBtn() {
    // Played before the switch is flipped, so turning the sound off is still heard.
    PlaySound("button");
    MyGame* p = Player();
    if (!p) return;
    p->isSound = !p->isSound;
    RefreshSoundIcons();
    AudioManager* am = Globals::Instance().audioManager();
    if (p->isSound) {
        // PlayBGM checks the switch itself, so this works because isSound was flipped first.
        PlayBGM("BGM");
    } else if (am) {
        // Calls the manager directly: with isSound already false, StopSound would return without
        // stopping anything.
        am->StopBG();
        am->StopAll();
    }
    OnSetBtn();
}

void GameView::OpenSettings() {
    PlaySound("button");
    Show(setGo, true);
    RefreshVibrationIcons();
    RefreshSoundIcons();
}

void GameView::CloseSettings() {
    PlaySound("button");
    Show(setGo, false);
}

// ---------------------------------------------------------------------------------------------
// Privacy notice

void GameView::FristUse() {
    Globals& hub = Globals::Instance();
    // The notice is skipped just for a stored value other than 0; a missing key or a stored 0
    // shows it.
    if (PlayerPrefs::HasKey("KQ_ios")) {
        hub.IsFristIos = PlayerPrefs::GetInt("KQ_ios", 0);
        if (hub.IsFristIos != 0) return;
    }
    // Stored only when the player accepts: a notice closed by a kill comes back.
    Show(NoticeObj, true);
}

void GameView::OpenLinkPrivacyPolicy() {
    PlaySound("button");
    Application::OpenURL(Project::Instance().AdMediationSettings.ConsentFlowPrivacyPolicyUrl);
}

void GameView::OpenLinkTerms() {
    PlaySound("button");
    Application::OpenURL(Project::Instance().AdMediationSettings.ConsentFlowTermsOfServiceUrl);
}

void GameView::CloseNoticeView() {
    PlaySound("button");
    Show(NoticeObj, false);
    Globals::Instance().IsFristIos = 1;
    PlayerPrefs::SetInt("KQ_ios", 1);
    // Written out at once, so the acceptance survives if the game is killed right afterwards.
    PlayerPrefs::Save();
}

// ---------------------------------------------------------------------------------------------
// Ad waits

void GameView::RefreshWaitOverlay() { Show(waitingViewObj, !(m_chaYe && m_jiLi)); }

// Opens the wait for an interstitial, or refuses with false while one is open, so a second request
// cannot overwrite the path of the first. Path 0 is the level end, path 1 the skin shown by
// ShowSkin.
bool GameView::StartChaYeWait(int path) {
    if (!m_chaYe) {
        LogWarning("GameView: an interstitial is already awaited; path " + std::to_string(path) + " is refused");
        return false;
    }
    // False means "waiting": this starts the clock in Update and brings up the overlay.
    m_chaYe = false;
    m_showChaYeTime = 0;
    m_chaYePath = path;
    RefreshWaitOverlay();
    return true;
}

// The same rule for rewarded ads, with its own flag, clock and path, so one wait of each kind can
// be open together. The overlay stays until both are closed.
bool GameView::StartJiLiWait(int path) {
    if (!m_jiLi) {
        LogWarning("GameView: a rewarded ad is already awaited; path " + std::to_string(path) + " is refused");
        return false;
    }
    m_jiLi = false;
    m_showJiLiime = 0;
    m_jiLiPath = path;
    RefreshWaitOverlay();
    return true;
}

void GameView::EndChaYeWait() {
    m_chaYe = true;
    m_showChaYeTime = 0;
    RefreshWaitOverlay();
}

// m_jiLiPath is left alone, because AdSkinEvent reads it after this call.
void GameView::EndJiLiWait() {
    m_jiLi = true;
    m_showJiLiime = 0;
    RefreshWaitOverlay();
}

void GameView::RequestInterstitial(void (GameView::*handler)(bool)) {
    // The callback holds a Ref in place of this, so an answer that comes after the view is gone is
    // dropped.
    Ref<GameView> self = Self();
    // With no ad ready the handler runs before Show returns. Callers therefore open the wait first
    // and leave no work after this request.
    InterstitialAD::Instance()->Show([self, handler](bool ok) {
        if (GameView* v = self.Get()) (v->*handler)(ok);
    });
}

void GameView::RequestRewarded() {
    Ref<GameView> self = Self();
    // True just during the Show call, which lets the callback tell an immediate refusal from an ad
    // that fails or is closed later. Those later cases bring no tip.
    m_requestingRewarded = true;
    RewardedVideoAD::Instance()->Show([self](bool ok) {
        GameView* v = self.Get();
        if (!v) return;
        // An answer inside the request means no ad was ready: tell the player.
        if (v->m_requestingRewarded && !ok) v->ShowNoAdTip();
        v->AdSkinEvent(ok);
    });
    m_requestingRewarded = false;
}

void GameView::ShowNoAdTip() {
    Log("GameView: no rewarded ad is ready");
    Show(noAdTip, true);
    // Update counts this down and hides the tip when it reaches 0; another refusal starts the time
    // again.
    m_noAdTipLeft = NoAdTipSeconds;
}

// Opens the wait when the message says true and closes it when false. No ad is requested here: the
// sender uses the overlay and the time limit, and path 2 makes Update report a time-out with
// TheClothBuyFZBY.
void GameView::TheClothBuyFZ(Msg& msg) {
    bool on = msg.GetParam<bool>(0);
    m_jiLi = !on;
    m_showJiLiime = 0;
    m_jiLiPath = 2;
    RefreshWaitOverlay();
}

// Takes the answer of each ad asked for by RequestRewarded and hands out what the path promised,
// or nothing when isOk is false. The wait is closed in both cases.
void GameView::AdSkinEvent(bool isOk) {
    EndJiLiWait();
    User* user = User::Instance();
    switch (m_jiLiPath) {
        case 1:
            // The ad is the price, so no money is taken. The cap is tested again here, which keeps
            // curNumberLv from passing MaxNumberLv.
            if (isOk && user && user->Data().curNumberLv < MaxNumberLv) {
                user->Data().curNumberLv += 1;
                MsgMng::Dispatch(MsgTypeEnum::PlayNumberTiaoShiAnimator, {1});
            }
            // Repainted after a refused ad too, so the button matches the record either way.
            ShowMainNumber(false);
            break;
        case 0:
            if (isOk) {
                // Guards against an answer while no skin is on offer, for example when the index
                // already stands at kNoSkinLeft.
                if (m_curPiFuIndex >= 0 && m_curPiFuIndex < kSkinCount) {
                    for (auto& [id, state] : m_piFuDic)
                        if (id == m_curPiFuIndex) state = 1;
                    // The skin just earned is put on at once; SetBodyMaterials then tells
                    // listeners about the change.
                    if (user) user->Data().curPreId = m_curPiFuIndex;
                    MsgMng::Dispatch(MsgTypeEnum::SetBodyMaterials);
                    if (m_curPiFuIndex == kSkinCount - 1) m_curPiFuIndex = SkinProgress::kNoSkinLeft;
                } else {
                    LogError("GameView: no skin " + std::to_string(m_curPiFuIndex) + " to give; nothing is granted");
                }
            }
            SetPanel(SkinLiWuInfo, false);
            break;
        case 3:
            // The plain winnings were banked with the win; a completed ad adds the other four.
            if (isOk && user) {
                // With 100 coins before the win and winnings of 20, WinPayout made it 120; adding
                // 4 * 20 = 80 gives 200, which is 100 plus the promised 5 * 20.
                user->Data().money += 4 * m_winTxt;
                StartCoinCount(m_moneyBeforeWin + m_winTxt, user->Data().money);
            }
            StopSound();
            // Comes after the money has changed, since ShowMain writes the total shown on the home
            // screen.
            GoHomeAndRebuild();
            break;
        default: break;
    }
    SaveData();
}

// ---------------------------------------------------------------------------------------------
// Level end

void GameView::ShowResult(Msg& msg) {
    if (m_levelEnding) {
        LogWarning("GameView: a second GameFinish during the level end is ignored");
        return;
    }
    // Stays set until ShowMain, so one level end is handled once and its buttons work just during
    // this time.
    m_levelEnding = true;
    // 1 is a win; 0 and 2 are losses that differ in the picture ShowEndView picks.
    m_isPass = msg.GetParam<int>(0);
    // A negative amount counts as 0, and a loss pays nothing whatever the message says.
    m_winTxt = std::max(0, msg.GetParam<int>(1));
    if (m_isPass != 1) m_winTxt = 0;
    User* user = User::Instance();
    // Taken before WinPayout adds to it: the coin counts start from this amount.
    m_moneyBeforeWin = user ? user->Data().money : 0;
    SetText(ReGlobTxt, std::to_string(m_moneyBeforeWin));
    Show(setGo, false);
    if (MainView* shop = m_mainView.Get()) shop->CloseView();
    if (m_isPass != 1) {
        StartCoroutine(LossPanels());
        return;
    }
    // The limit and overlay must be running before the request below, as ShowEndView may be called
    // inside it.
    StartChaYeWait(0);
    // The ad button offers five times the amount that is banked anyway: winnings of 20 read "+100"
    // here and "+20" on the plain label.
    SetText(WinNumberTxt, "+" + std::to_string(5 * m_winTxt));
    SetText(HDNumberTxt, "+" + std::to_string(m_winTxt));
    MrecAD::Instance()->Show();
    if (BannerAD* banner = BannerAD::Existing()) banner->Destroy();
    RequestInterstitial(&GameView::ShowEndView);
}

Task GameView::LossPanels() {
    // A loss waits before the ads come up; m_levelEnding is already set, so a second GameFinish
    // during the delay is ignored.
    co_await Wait(LossPanelDelay);
    StartChaYeWait(0);
    MrecAD::Instance()->Show();
    if (BannerAD* banner = BannerAD::Existing()) banner->Destroy();
    RequestInterstitial(&GameView::ShowEndView);
}

// Must run once per win. It moves the level on as well as paying, so a repeat would skip a level
// too.
void GameView::WinPayout() {
    // The plain winnings are banked with the win's save, together with the next road and the
    // next shown level, in one flush: a kill after this loses nothing and cannot part them.
    AppData& app = AppData::Instance();
    app.AdvanceLv();
    User* user = User::Instance();
    if (!user) return;
    GameData& d = user->Data();
    d.money += m_winTxt;
    d._showLv += 1;
    d.level = d._showLv;
    PlayerPrefs::SetString(AppData::kKey, app.ToJson());
    PlayerPrefs::SetString(user->key(), d.ToJson());
    PlayerPrefs::Save();
    // Counts from the old total to the banked one, for example from 100 to 120.
    StartCoinCount(m_moneyBeforeWin, d.money);
}

void GameView::StartCoinCount(int from, int to) {
    m_coinFrom = from;
    m_coinTo = to;
    m_coinTime = 0;
    SetText(ReGlobTxt, std::to_string(from));
}

// Opens the result panels, whether the interstitial was shown, failed or timed out; isOk changes
// just the analytics entry of a win.
void GameView::ShowEndView(bool isOk) {
    EndChaYeWait();
    // An answer that arrives after ShowMain belongs to a finished level end; without this test it
    // would pay out and cover the home screen.
    if (!m_levelEnding) {
        LogWarning("GameView: a level-end answer came with no level ending; ignored");
        return;
    }
    Show(LvShow, true);
    if (m_vsObj) {
        // The previous move is stopped first, so two tweens never pull at the same panel.
        m_vsMove.Kill();
        m_vsMove = Tween::MoveY(m_vsObj->transform(), m_vsObj->transform()->position().y + 30, 1.5f);
    }
    User* user = User::Instance();
    // Read before WinPayout adds one, so the gift bar below is worked out from the level just won.
    int showLv = user ? user->Data()._showLv : 1;
    if (AnalyticsHelper* analytics = AnalyticsHelper::Instance()) {
        if (m_isPass == 1)
            analytics->LogLevelFinish(showLv - 1 < 0 ? 0 : showLv - 1,
                                      isOk ? AnalyticsHelper::AdState::AdOk : AnalyticsHelper::AdState::AdNo);
        else
            analytics->LogLevelFail(showLv);
    }
    GameObject* barGroup = l_liWuJingDu ? l_liWuJingDu->transform()->parent()->gameObject() : nullptr;
    if (m_isPass == 1) {
        // The gift bar appears just while there is still a skin to earn.
        if (m_curPiFuIndex < kSkinCount) {
            Show(barGroup, true);
            Show(s_bg, true);
            // Each win fills a third of the bar: level 1 runs from 0 to 33, level 2 from 33 to 66,
            // and level 3 from 66 to 100 and opens the gift panel; level 4 starts again at 0.
            if (showLv % 3 != 0) {
                m_curJinDu = (showLv + 1) % 3 == 0 ? 33 : 0;
                // The claim buttons stay hidden while the bar fills; BarAnimation shows them at
                // its end.
                Show(WinBanObj, false);
                m_barTask = StartCoroutine(BarAnimation());
            } else {
                m_curJinDu = 66;
                m_barTask = StartCoroutine(BarAnimation());
                // Picks the skin and its picture before the panel that offers it becomes visible.
                GetHuoDePiFuJinDu();
                SetPanel(SkinLiWuInfo, true);
                if (s_noSkinBtn) {
                    // The button to decline comes up a second later through ShowNoSkinLater.
                    Show(s_noSkinBtn->gameObject(), false);
                    StartCoroutine(ShowNoSkinLater());
                }
            }
        } else {
            Show(barGroup, false);
            Show(s_bg, false);
            // No bar runs on this branch, so the claim buttons have to be shown here.
            Show(WinBanObj, true);
        }
        WinPayout();
    }
    SetPanel(MainInfo, false);
    SetPanel(PlayInfo, false);
    SetPanel(ResultInfo_Success, m_isPass == 1);
    if (m_isPass == 0 || m_isPass == 2) {
        SetPanel(ResultInfo_Failed, true);
        Show(faildObj, m_isPass == 0);
        Show(soClosedObj, m_isPass == 2);
        // RestartGameInter disables this button, so it is made usable again for each loss.
        if (restartBtn) restartBtn->SetInteractable(true);
    } else {
        SetPanel(ResultInfo_Failed, false);
    }
}

Task GameView::ShowNoSkinLater() {
    co_await Wait(1.0f);
    if (s_noSkinBtn) Show(s_noSkinBtn->gameObject(), true);
}

// Fills the bar point by point from m_curJinDu to the next stop and then reveals the claim
// buttons. The number lives in a field, so the state dump can show it on the way.
Task GameView::BarAnimation() {
    auto label = [this] {
        if (l_liWuJingDu) l_liWuJingDu->fillAmount = m_curJinDu * 0.01f;
        SetText(l_liWuTxt, std::to_string(m_curJinDu) + "%");
    };
    label();
    // The stops are 33, 66 and 100, chosen from the value ShowEndView set just before.
    int target = m_curJinDu == 0 ? 33 : m_curJinDu == 33 ? 66 : 100;
    // Spreads about 0.8 s over the points: from 0 to 33 that is 0.8 / 33, roughly 0.024 s each.
    // std::max keeps the divisor above zero.
    float step = 0.8f / float(std::max(1, target - m_curJinDu));
    float elapsed = 0;
    bool running = true;
    while (running) {
        elapsed += Time::deltaTime();
        if (elapsed >= step) {
            // The rest of the frame time is discarded, so a frame adds one point at most. At 60
            // frames a second a point takes two frames, and 33 points take about 1.1 s.
            elapsed = 0;
            m_curJinDu += 1;
            label();
        }
        if (m_curJinDu >= target) running = false;
        co_await EndOfFrame();
    }
    Show(WinBanObj, true);
}

void GameView::GetHuoDePiFuJinDu() {
    std::vector<SkinState> entries;
    for (auto [id, state] : m_piFuDic) entries.push_back({id, state});
    // The index is set before the picture is looked for, because ShowEndView and AdSkinEvent need
    // it even in a layout without one.
    m_curPiFuIndex = SkinProgress::NextSkin(entries);
    if (!s_bodyFont) return;
    if (m_curPiFuIndex >= kSkinCount) {
        // Every skin is earned: there is no picture to offer.
        s_bodyFont->SetSprite("");
        return;
    }
    s_bodyFont->SetSprite("Bundles/Image/" + std::to_string(m_curPiFuIndex));
    // The size is taken from the new picture just when it loaded; a missing one is logged once per
    // skin.
    if (s_bodyFont->GetSprite()) s_bodyFont->SetNativeSize();
    else if (m_missingPictures.insert(m_curPiFuIndex).second)
        LogError("GameView: no gift picture Bundles/Image/" + std::to_string(m_curPiFuIndex));
}

// Stores the skin list and the user's record together, as a granted skin changes both.
void GameView::SaveData() {
    std::vector<SkinState> entries;
    for (auto [id, state] : m_piFuDic) entries.push_back({id, state});
    Utility::SetPrefString(SkinProgress::kKey, SkinProgress::Format(entries));
    if (User* u = User::Instance()) u->save();
}

// The time-out of a gift ad: the skin is not granted and stays on offer, and the game goes home.
void GameView::NoGaShowResult() {
    if (m_jiLiPath != 0) return;
    GetHuoDePiFuJinDu();
    StopSound();
    GoHomeAndRebuild();
}

// ShowMain comes first, so the level-end state is cleared before the controller is called to
// rebuild the level.
void GameView::GoHomeAndRebuild() {
    ShowMain();
    if (GameCenter* center = GameCenter::Existing()) center->CSH();
    else LogError("GameView: no level controller in the scene; the level is not rebuilt");
}

void GameView::OnNextBtn() {
    // Works just in a level end whose interstitial has been answered. Before that ShowEndView has
    // not paid yet, and going home would make it ignore the answer.
    if (!m_levelEnding || !m_chaYe) return;
    PlaySound("button");
    StopSound();
    // The winnings were banked with the win: claim only goes home.
    GoHomeAndRebuild();
}

// Under the same conditions as the plain claim, this asks for the ad that adds the other four
// shares. A refused or failed ad also ends at home, with the banked winnings kept.
void GameView::OnWinBtn() {
    if (!m_levelEnding || !m_chaYe) return;
    PlaySound("button");
    StopSound();
    if (!StartJiLiWait(3)) return;
    Log("X5领取钻石");
    RequestRewarded();
}

void GameView::OnRestartBtn() {
    // Further taps during the delay are ignored, so one loss starts one RestartLater.
    if (m_restarting) return;
    PlaySound("button");
    RestartGameInter(false);
}

void GameView::RestartGameInter(bool) {
    EndChaYeWait();
    // Set together with the disabled button; RestartLater undoes both after the delay.
    m_restarting = true;
    if (restartBtn) restartBtn->SetInteractable(false);
    StartCoroutine(RestartLater());
}

Task GameView::RestartLater() {
    co_await Wait(RestartDelay);
    m_restarting = false;
    if (restartBtn) restartBtn->SetInteractable(true);
    StopSound();
    GoHomeAndRebuild();
    // Sent after the rebuild, so listeners act on the new level.
    MsgMng::Dispatch(MsgTypeEnum::SetBossHpEvetn);
}

void GameView::OnAdSkinBtn() {
    m_curJinDu = 0;
    PlaySound("button");
    // Path 0 makes AdSkinEvent grant the skin in m_curPiFuIndex.
    if (!StartJiLiWait(0)) return;
    RequestRewarded();
}

void GameView::OnNoSkinBtn() {
    PlaySound("button");
    m_curJinDu = 0;
    int showLv = User::Instance() ? User::Instance()->Data()._showLv : 0;
    // WinPayout has already added one, so 7 here means that level 6 was just won. On that level
    // declining also leads to the ad, and the skin is granted if it is watched.
    if (showLv == 7) {
        Log("当前是第六关强制领取皮肤");
        if (!StartJiLiWait(0)) return;
        RequestRewarded();
        return;
    }
    GetHuoDePiFuJinDu();
    SetPanel(SkinLiWuInfo, false);
}

// Keeps the index for EndShowSkinEvent, which runs when the interstitial is answered or times out.
void GameView::ShowSkin(Msg& msg) {
    _skinIndex = msg.GetParam<int>(0);
    if (!StartChaYeWait(1)) return;
    RequestInterstitial(&GameView::EndShowSkinEvent);
}

// The answer is ignored: the skin is shown with or without an ad. An index outside skinList simply
// hides all its entries.
void GameView::EndShowSkinEvent(bool) {
    EndChaYeWait();
    for (size_t i = 0; i < skinList.size(); ++i) Show(skinList[i], int(i) == _skinIndex);
    Show(LvShow, false);
    SetPanel(MainInfo, false);
    SetPanel(PlayInfo, false);
    SetPanel(ResultInfo_Success, false);
    SetPanel(ResultInfo_Failed, false);
    SetPanel(SkinLiWuInfo, true);
}

// ---------------------------------------------------------------------------------------------
// State dump

Json GameView::State() const {
    Json j = Json::object();
    Json panels = Json::array();
    auto add = [&](const char* name, const Ref<GameObject>& go) {
        if (Shown(go)) panels.push_back(name);
    };
    add("MainInfo", MainInfo);
    add("PlayInfo", PlayInfo);
    add("GameIngObj", GameIngObj);
    add("VS", m_vsObj);
    add("ResultInfo_Success", ResultInfo_Success);
    add("ResultInfo_Failed", ResultInfo_Failed);
    add("SkinLiWuInfo", SkinLiWuInfo);
    add("setGo", setGo);
    add("NoticeObj", NoticeObj);
    add("waitingViewObj", waitingViewObj);
    add("WaiteViewObj", WaiteViewObj);
    add("noAdTip", noAdTip);
    j["panels"] = panels;
    // Empty when neither picture is visible, as after a win or on the home screen.
    j["failFace"] = Shown(faildObj) ? "faild" : Shown(soClosedObj) ? "soClosed" : "";
    j["levelEnding"] = m_levelEnding;
    // Null means that no wait is open, since the flag is true while idle; otherwise the path and
    // the seconds counted so far.
    j["interstitialWait"] = m_chaYe ? Json(nullptr) : Json{{"path", m_chaYePath}, {"seconds", m_showChaYeTime}};
    j["rewardedWait"] = m_jiLi ? Json(nullptr) : Json{{"path", m_jiLiPath}, {"seconds", m_showJiLiime}};
    j["skinBar"] = m_curJinDu;
    j["nextSkin"] = m_curPiFuIndex;
    j["winnings"] = m_winTxt;
    j["result"] = m_isPass;
    j["noSkinBtn"] = s_noSkinBtn && s_noSkinBtn->gameObject()->activeInHierarchy();
    j["winBan"] = Shown(WinBanObj);
    Json upgrade = Json::object();
    upgrade["number"] = NumLvTxt ? Json(NumLvTxt->text) : Json(nullptr);
    GameObject* badge = HuaFeiTxt ? HuaFeiTxt->transform()->parent()->gameObject() : nullptr;
    // The price is null while its badge is hidden, that is at the highest level or when an ad pays
    // for the upgrade.
    upgrade["price"] = badge && badge->activeInHierarchy() ? Json(HuaFeiTxt->text) : Json(nullptr);
    upgrade["affordable"] = HuaFeiTxt && HuaFeiTxt->color == glm::vec4(1, 1, 1, 1);
    upgrade["video"] = Shown(NumberVidoObj);
    upgrade["max"] = Shown(MaxObj);
    j["upgrade"] = upgrade;
    if (MainView* shop = m_mainView.Get()) j["shop"] = shop->State();
    return j;
}

}  // namespace td
