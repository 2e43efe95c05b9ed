// GameView: the one screen of the running game. It holds every panel as a child object and
// switches between them: the home screen (MainInfo), the run HUD (PlayInfo, GameIngObj with the
// road progress and the versus panel), the level-end panels (ResultInfo_Success,
// ResultInfo_Failed), the skin gift (SkinLiWuInfo), the settings panel (setGo), the privacy
// notice (NoticeObj), the ad-waiting overlay (waitingViewObj) and the no-network overlay
// (WaiteViewObj). It also hosts the skin shop view (MainView), opened at its creation and closed
// at once until the shop control is pressed.
//
// The level flow it drives: startBtn -> StartViewEvent (GameCenter::KSYX) -> the run's messages
// (progress, versus counts) -> GameFinish -> interstitial -> win or fail panel -> claim, x5 (a
// rewarded ad), restart or the skin gift -> ShowMain and GameCenter::CSH with the level rebuilt.
//
// Money is never at the mercy of an ad or a kill: a win banks the plain winnings together with
// the next road and the next shown level in one flush of the store; claim then only goes home,
// and x5 adds the other four times after a completed rewarded ad, saved at once.
//
// Ad waits: at most one interstitial and one rewarded wait at a time, each with a 15 s limit on
// the wait for the ad to appear (a rewarded ad on screen is waited for until it settles). The
// waiting overlay is modal and stays up while either wait is pending.
//
// Child paths the screen looks up are listed in the layout (assets/UI/Canvas.ui); a missing one
// is one error line naming the path, and the screen goes on without that element.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/tween.h"
#include "engine/core/ref.h"
#include "engine/core/task.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/data/upgrade_rules.h"
#include "game/frame/msg_mng.h"
#include "game/ui/view_base.h"

namespace td {

class MainView;
class MyGame;

class GameView : public ViewBase, public GameScreenView {
    TD_COMPONENT(GameView, ViewBase)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("LvShow", &GameView::LvShow)("level_Text", &GameView::level_Text)("MainInfo", &GameView::MainInfo)(
            "PlayInfo", &GameView::PlayInfo)("GameIngObj", &GameView::GameIngObj)(
            "SkinLiWuInfo", &GameView::SkinLiWuInfo)("ResultInfo_Success", &GameView::ResultInfo_Success)(
            "ResultInfo_Failed", &GameView::ResultInfo_Failed)("ShopBtn", &GameView::ShopBtn)(
            "CloseShopBtn", &GameView::CloseShopBtn)("restartBtn", &GameView::restartBtn)(
            "nextBtn", &GameView::nextBtn)("winBtn", &GameView::winBtn)("goldText", &GameView::goldText)(
            "setBtn", &GameView::setBtn)("setGo", &GameView::setGo)("shockBtn", &GameView::shockBtn)(
            "soundBtn", &GameView::soundBtn)("waitingViewObj", &GameView::waitingViewObj)(
            "waitingObj", &GameView::waitingObj)("PrivacyPolicyBtn", &GameView::PrivacyPolicyBtn)(
            "TermsofServiceBtn", &GameView::TermsofServiceBtn)("AcceptContinueBtn", &GameView::AcceptContinueBtn)(
            "NoticeObj", &GameView::NoticeObj)("WaiteViewObj", &GameView::WaiteViewObj)(
            "l_liWuTxt", &GameView::l_liWuTxt)("l_liWuJingDu", &GameView::l_liWuJingDu)(
            "skinList", &GameView::skinList)("startBtn", &GameView::startBtn)("noAdTip", &GameView::noAdTip);
    }

    static constexpr int MaxNumberLv = kMaxStartNumber;
    static constexpr float AdWaitLimit = 15.0f;
    static constexpr float LossPanelDelay = 0.8f;
    static constexpr float RestartDelay = 0.1f;
    static constexpr float CoinCountSeconds = 0.8f;
    static constexpr float NoAdTipSeconds = 2.0f;

    // Assigned in the layout.
    Ref<GameObject> LvShow;
    Ref<ui::Text> level_Text;
    Ref<GameObject> MainInfo, PlayInfo, GameIngObj, SkinLiWuInfo, ResultInfo_Success, ResultInfo_Failed;
    Ref<ui::Button> ShopBtn, CloseShopBtn, restartBtn, nextBtn, winBtn;
    Ref<ui::Text> goldText;
    Ref<ui::Button> setBtn;
    Ref<GameObject> setGo;
    Ref<ui::Button> shockBtn, soundBtn;
    Ref<GameObject> waitingViewObj, waitingObj;
    Ref<ui::Button> PrivacyPolicyBtn, TermsofServiceBtn, AcceptContinueBtn;
    Ref<GameObject> NoticeObj, WaiteViewObj;
    Ref<ui::Text> l_liWuTxt;
    Ref<ui::Image> l_liWuJingDu;
    std::vector<Ref<GameObject>> skinList;
    Ref<ui::Button> startBtn;
    // "no_ad": shown for a moment when a rewarded ad was asked for and none was ready.
    Ref<GameObject> noAdTip;

    // Found by child path.
    Ref<GameObject> faildObj, soClosedObj;
    Ref<ui::Button> NumberBtn;
    Ref<ui::Text> NumLvTxt, HuaFeiTxt, MianTopNumberTxt;
    Ref<GameObject> NumberVidoObj, MaxObj;
    Ref<ui::Text> ReGlobTxt, WinNumberTxt, HDNumberTxt;
    Ref<GameObject> WinBanObj;
    Ref<ui::Image> s_bodyFont;
    Ref<ui::Button> s_adSkinBtn, s_noSkinBtn;
    Ref<GameObject> set_openBtnObj, set_closeBtnObj, s_bg, f_bg;
    Ref<ui::Text> m_jingDuLevelTxt;
    Ref<ui::Image> m_jingDuBr;
    Ref<GameObject> m_vsObj;
    Ref<ui::Text> m_myNumberTxt, m_bossNumberTxt;
    // The settings panel's opener on the home screen and its close control; the no-network
    // overlay's close control.
    Ref<ui::Button> m_setOpenBtn, m_setCloseBtn, m_noNetCloseBtn;

    // State.
    MainView* mainView() const;
    std::map<int, int> m_upLvNumberDic;
    std::vector<std::pair<int, int>> m_piFuDic;  // skin id -> state, in the stored order
    glm::vec3 _v3{0};
    bool m_chaYe = true;
    float m_showChaYeTime = 0;
    int m_chaYePath = 0;
    bool m_jiLi = true;
    float m_showJiLiime = 0;
    int m_jiLiPath = 0;
    bool isSetClick = false;
    int m_isPass = 0, m_winTxt = 0, m_curJinDu = 0, m_curPiFuIndex = 0, _skinIndex = 0;

    // Hooks.
    void Awake() override;
    void Start() override;
    void Update() override;
    void SetShowInfo() override;

    // The screens.
    void ShowMain();
    void StartViewEvent();
    void ShowPlay();
    void ShowMainNumber(bool isClik);
    void OpenShop();
    bool CheckIsNetWork();
    void PlaySound(const std::string& audio);
    void PlayBGM(const std::string& audio);
    void StopSound(const std::string& audio = "");
    void OnSetBtn();
    void FristUse();
    void OpenLinkPrivacyPolicy();
    void OpenLinkTerms();
    void CloseNoticeView();
    void OnShockBtn();
    void OnSetVibrationBtn();
    void OnSoundBtn();
    void OpenSettings();
    void CloseSettings();
    void CloseNoNetwork();

    // Messages.
    void SetLuChengIng(Msg& msg);
    void OpenVsIconEvent(Msg& msg);
    void SetVsNumberEvet(Msg& msg);
    void TheClothBuyFZ(Msg& msg);
    void ShowResult(Msg& msg);
    void ShowSkin(Msg& msg);

    // Level end.
    void ShowEndView(bool isOk);
    void AdSkinEvent(bool isOk);
    void GetHuoDePiFuJinDu();
    void SaveData();
    void NoGaShowResult();
    void RestartGameInter(bool isOk);
    void EndShowSkinEvent(bool isOk);
    void OnNextBtn();
    void OnWinBtn();
    void OnRestartBtn();
    void OnAdSkinBtn();
    void OnNoSkinBtn();

    // For the state dump and tests.
    Json State() const;
    bool levelEnding() const { return m_levelEnding; }
    static GameView* Existing();

    // The starting-number price table: price to go up from a starting number (0: paid by a
    // rewarded ad).
    static std::map<int, int> PriceTable();

  private:
    Ref<GameView> Self() const { return Ref<GameView>(this); }
    // A child by path under root; logs one error naming the path when it is missing.
    GameObject* FindPath(GameObject* root, const char* rootName, const std::string& path);
    template <class T>
    T* FindPathComp(GameObject* root, const char* rootName, const std::string& path);
    void SetPanel(const Ref<GameObject>& go, bool on);
    void SetLevelLabel(ui::Text* text, int level);
    MyGame* Player();
    bool SoundOn();
    void RefreshVibrationIcons();
    void RefreshSoundIcons();
    void RefreshWaitOverlay();
    void ResetVersusPanel();
    // Waits. Starting one refuses (false, logged) while one of its kind is pending.
    bool StartChaYeWait(int path);
    bool StartJiLiWait(int path);
    void EndChaYeWait();
    void EndJiLiWait();
    void RequestInterstitial(void (GameView::*handler)(bool));
    void RequestRewarded();
    void ShowNoAdTip();
    void WinPayout();
    void StartCoinCount(int from, int to);
    void GoHomeAndRebuild();
    Task LossPanels();
    Task BarAnimation();
    Task ShowNoSkinLater();
    Task RestartLater();

    bool m_levelEnding = false;  // from GameFinish until the home screen is back
    bool m_restarting = false;
    bool m_musicStarted = false;
    bool m_noticeChecked = false;
    bool m_requestingRewarded = false;
    bool m_reportedNoPlayer = false;
    bool m_started = false;
    float m_noAdTipLeft = 0;
    float m_coinTime = -1;
    int m_coinFrom = 0, m_coinTo = 0;
    int m_moneyBeforeWin = 0;
    Ref<MainView> m_mainView;
    std::set<int> m_missingPictures;  // gift pictures found missing (each logged once)
    TweenHandle m_vsMove;
    TaskHandle m_barTask;
};

// A progress record as the screen accepts it: values out of range are put back to their
// defaults (logged with the field), the rest kept. True when something was changed.
struct GameData;
bool SanitizeProgress(GameData& data);
// The skin-progress entries as the screen accepts them: ids 0..8, each once, states 0 or 1;
// an entry out of range is dropped or defaulted (logged), a missing skin added as not obtained.
std::vector<std::pair<int, int>> SanitizeSkinEntries(const std::vector<std::pair<int, int>>& entries);

}  // namespace td
