/*
 * Runs full-screen ads and ad views as small state machines whose timers and events all pass
 * through one deferred queue. A full-screen load has to reach Ready before Show can move it into
 * m_screen, and one settling call then takes it off again; a view goes from creation through its
 * load to a single paid impression. State changes at once while the matching event follows on a
 * later pump, so a query can be ahead of what the handlers have heard. The policy is read as each
 * step runs, so a new policy can still change the outcome of a load under way.
 */
#include "platform/local_ad_network.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/platform_info.h"

namespace td {
namespace {

const char* UnitStateName(LocalAdNetwork::UnitState s) {
    switch (s) {
        case LocalAdNetwork::UnitState::None:
            return "none";
        case LocalAdNetwork::UnitState::Loading:
            return "loading";
        case LocalAdNetwork::UnitState::Ready:
            return "ready";
    }
    // Reached only by a value outside the enumeration, which would otherwise run off the end of
    // the function.
    return "none";
}

// Always returns false, so a caller can refuse and give its reason in one return statement; a null
// why drops the text.
bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

}  // namespace

LocalAdNetwork::LocalAdNetwork(DeferredQueue& queue) : m_queue(queue) {}

// Callbacks still in the queue can outlive this object. They hold only a weak reference to the
// flag, so they find it false or expired and never touch the dead network.
LocalAdNetwork::~LocalAdNetwork() {
    *m_alive = false;
}

// Callers capture a raw this in fn, which is sound only because of the liveness check made here
// just before the call. Keep the returned id where the work may have to be cancelled; the pending
// fields use 0 for nothing queued.
uint64_t LocalAdNetwork::Post(double delay, std::function<void()> fn) {
    std::weak_ptr<bool> alive = m_alive;
    return m_queue.Post(delay, [alive, fn = std::move(fn)] {
        if (auto a = alive.lock(); a && *a) fn();
    });
}

void LocalAdNetwork::InitializeSdk() {
    // NoKey is not in this check, so a start refused for want of a key can be tried again once a
    // key is set.
    if (m_init == InitState::Initialising || m_init == InitState::Ready) return;
    if (!m_hasKey) {
        // A real SDK refuses to start without its key; the game then never sees it ready.
        m_init = InitState::NoKey;
        LogError(std::string(ShortName()) + " SDK: no SDK key was set, the SDK does not start");
        return;
    }
    m_init = InitState::Initialising;
    m_initPending = Post(m_policy.initDelay, [this] {
        m_initPending = 0;
        m_init = InitState::Ready;
        // Views created before this point were only marked, so their fill time counts from now.
        // The loop ends before the event is invoked, because a handler may create or destroy views
        // and so change the map.
        for (auto& [key, v] : m_views)
            if (v.waitingForSdk) StartViewLoad(v);
        OnSdkInitializedEvent.Invoke(SdkConfiguration{true, "ZZ"});
    });
}

// An empty placement is reported under the format's name. Revenue is left at its default here; the
// code that reports a paid impression fills it in.
AdInfo LocalAdNetwork::InfoFor(AdFormat format, const std::string& unit, const std::string& placement) const {
    AdInfo info;
    info.adUnitId = unit;
    info.format = format;
    info.networkName = kNetworkName;
    info.placement = placement.empty() ? AdFormatName(format) : placement;
    return info;
}

// Decides a load when its fill time is over, not when it was requested. A lost connection wins
// over the policy, and FailShow counts as a successful load because it only takes effect in Show.
std::optional<AdError> LocalAdNetwork::LoadOutcome() const {
    if (Application::internetReachability() == NetworkReachability::NotReachable)
        return AdError{AdErrorCode::NoNetwork, "No network connection"};
    if (m_policy.mode == AdFillMode::NoFill) return AdError{AdErrorCode::NoFill, "No fill"};
    if (m_policy.mode == AdFillMode::FailLoad)
        return AdError{AdErrorCode::NetworkError, "Network error while loading the ad"};
    return std::nullopt;
}

// ---- full-screen formats ----

void LocalAdNetwork::Load(AdFormat format, const std::string& unit) {
    // A load asked for too early is refused, not remembered: the unit gets no entry, and the game
    // has to ask again once the SDK is ready. Views differ, as they wait for it.
    if (m_init != InitState::Ready) {
        Post(0, [this, format, unit] {
            EventsOf(format).OnAdLoadFailedEvent.Invoke(
                unit, AdError{AdErrorCode::NotInitialized, "The SDK is not initialised"});
        });
        return;
    }
    Unit& u = m_units[KeyOf(format, unit)];
    if (u.state != UnitState::None) return;  // a load is under way or an ad is waiting
    u.state = UnitState::Loading;
    u.pending = Post(m_policy.fillTime, [this, format, unit] { FinishLoad(format, unit); });
}

// The state is final before either event is invoked, so a handler that loads again after a failure
// finds None instead of Loading, and one that shows the ad at once finds it Ready.
void LocalAdNetwork::FinishLoad(AdFormat format, const std::string& unit) {
    Unit& u = m_units[KeyOf(format, unit)];
    u.pending = 0;
    if (auto error = LoadOutcome()) {
        u.state = UnitState::None;
        EventsOf(format).OnAdLoadFailedEvent.Invoke(unit, *error);
        return;
    }
    u.state = UnitState::Ready;
    EventsOf(format).OnAdLoadedEvent.Invoke(unit, InfoFor(format, unit, ""));
}

// Looks the unit up with find, since indexing the map would add an entry for every unit merely
// asked about.
bool LocalAdNetwork::IsReady(AdFormat format, const std::string& unit) const {
    auto it = m_units.find(KeyOf(format, unit));
    return it != m_units.end() && it->second.state == UnitState::Ready;
}

void LocalAdNetwork::PostDisplayFailed(AdFormat format, const std::string& unit, AdError error,
                                       const AdInfo& info) {
    Post(0, [this, format, unit, error, info] {
        EventsOf(format).OnAdDisplayFailedEvent.Invoke(unit, error, info);
    });
}

void LocalAdNetwork::Show(AdFormat format, const std::string& unit, const std::string& placement) {
    const AdInfo info = InfoFor(format, unit, placement);
    // Checked before readiness and before the ad is used up, so a refused Show leaves a loaded ad
    // ready for later.
    if (m_screen) {
        PostDisplayFailed(format, unit,
                          {AdErrorCode::FullscreenAdAlreadyShowing, "Another full-screen ad is on screen"},
                          info);
        return;
    }
    if (!IsReady(format, unit)) {
        PostDisplayFailed(format, unit, {AdErrorCode::FullscreenAdNotReady, "No ad is ready for this unit"},
                          info);
        return;
    }
    m_units[KeyOf(format, unit)].state = UnitState::None;  // showing uses the loaded ad up
    // The loaded ad is already spent here, so after this failure the unit needs a new load.
    if (m_policy.mode == AdFillMode::FailShow) {
        PostDisplayFailed(format, unit, {AdErrorCode::AdDisplayFailed, "The ad failed to display"}, info);
        return;
    }
    ScreenAd ad;
    ad.format = format;
    ad.adUnitId = unit;
    // Stores the resolved placement, so later events name the same one even when the caller passed
    // none.
    ad.placement = info.placement;
    ad.shownAt = m_queue.Now();
    m_screen = ad;
    // No timer is set and settleAt stays negative; the ad stays up until one of the on-screen
    // methods moves it.
    if (m_policy.settle == AdSettle::Manual) return;
    // An ad that is going to fail its display must not be reported as displayed first.
    if (m_policy.settle != AdSettle::FailShow) PostDisplayed();
    // With shownAt 10 and settleAfter 5 the ad settles at 15, the time SecondsLeft counts down to.
    m_screen->settleAt = ad.shownAt + m_policy.settleAfter;
    m_settlePending = Post(m_policy.settleAfter, [this] {
        // Cleared first because the timer is already running; LeaveScreen would otherwise cancel
        // an id that has been used.
        m_settlePending = 0;
        AutoSettle();
    });
}

// Follows the policy in force when the timer fires, not the one at Show. If that has become
// Manual, the ad stays on screen.
void LocalAdNetwork::AutoSettle() {
    switch (m_policy.settle) {
        case AdSettle::Complete:
            CompleteAdOnScreen();
            break;
        case AdSettle::Close:
            CloseAdOnScreen();
            break;
        case AdSettle::FailShow:
            FailAdOnScreen();
            break;
        case AdSettle::Manual:
            break;
    }
}

// Needs an ad on screen. The flag is set at once, so a second report is refused even before the
// first one is delivered, and the callback works on a copy because the ad may have left the screen
// by then. Displayed comes before revenue in the same callback.
void LocalAdNetwork::PostDisplayed() {
    m_screen->displayed = true;
    const AdFormat format = m_screen->format;
    AdInfo info = InfoFor(format, m_screen->adUnitId, m_screen->placement);
    Post(0, [this, format, info] {
        EventsOf(format).OnAdDisplayedEvent.Invoke(info.adUnitId, info);
        AdInfo paid = info;
        paid.revenue = m_policy.revenue;
        EventsOf(format).OnAdRevenuePaidEvent.Invoke(info.adUnitId, paid);
    });
}

// Has to pass before m_screen is dereferenced; the on-screen methods all call it first.
bool LocalAdNetwork::CheckOnScreen(std::optional<AdFormat> format, std::string* why) const {
    if (!m_screen) return Fail(why, "no full-screen ad is on screen");
    if (format && m_screen->format != *format)
        return Fail(why, std::string("no ") + AdFormatName(*format) + " ad is on screen (the " +
                             AdFormatName(m_screen->format) + " ad is)");
    return true;
}

// Cancelling the timer matters when an ad is settled by hand: left running, it would settle
// whichever ad was shown next.
void LocalAdNetwork::LeaveScreen() {
    if (m_settlePending) m_queue.Cancel(m_settlePending);
    m_settlePending = 0;
    m_screen.reset();
}

bool LocalAdNetwork::DisplayAdOnScreen(std::optional<AdFormat> format, std::string* why) {
    if (!CheckOnScreen(format, why)) return false;
    if (m_screen->displayed) return Fail(why, "the ad on screen is displayed already");
    PostDisplayed();
    return true;
}

bool LocalAdNetwork::CompleteAdOnScreen(std::optional<AdFormat> format, std::string* why) {
    if (!CheckOnScreen(format, why)) return false;
    if (!m_screen->displayed) PostDisplayed();
    const AdFormat f = m_screen->format;
    const AdInfo info = InfoFor(f, m_screen->adUnitId, m_screen->placement);
    // Reward and hidden share one callback, reward first, so the game knows of the reward before
    // it hears that the ad closed.
    Post(0, [this, f, info] {
        if (f == AdFormat::Rewarded)
            Rewarded.OnAdReceivedRewardEvent.Invoke(info.adUnitId, AdReward{"coins", 1}, info);
        EventsOf(f).OnAdHiddenEvent.Invoke(info.adUnitId, info);
    });
    // Comes after info was copied, since it resets m_screen. The screen is free for another Show
    // even before the hidden event arrives.
    LeaveScreen();
    return true;
}

bool LocalAdNetwork::CloseAdOnScreen(std::optional<AdFormat> format, std::string* why) {
    if (!CheckOnScreen(format, why)) return false;
    const AdFormat f = m_screen->format;
    // Reporting it displayed also pays its revenue, so a rewarded ad closed early gives displayed,
    // revenue and hidden, but no reward.
    if (f == AdFormat::Rewarded && !m_screen->displayed) PostDisplayed();
    const AdInfo info = InfoFor(f, m_screen->adUnitId, m_screen->placement);
    Post(0, [this, f, info] { EventsOf(f).OnAdHiddenEvent.Invoke(info.adUnitId, info); });
    LeaveScreen();
    return true;
}

bool LocalAdNetwork::FailAdOnScreen(std::optional<AdFormat> format, std::string* why) {
    if (!CheckOnScreen(format, why)) return false;
    const AdInfo info = InfoFor(m_screen->format, m_screen->adUnitId, m_screen->placement);
    PostDisplayFailed(info.format, info.adUnitId, {AdErrorCode::AdDisplayFailed, "The ad failed to display"},
                      info);
    LeaveScreen();
    return true;
}

// Changes neither the ad nor its timer, so one ad can be clicked repeatedly, even before it is
// displayed.
bool LocalAdNetwork::ClickAdOnScreen(std::optional<AdFormat> format, std::string* why) {
    if (!CheckOnScreen(format, why)) return false;
    const AdInfo info = InfoFor(m_screen->format, m_screen->adUnitId, m_screen->placement);
    Post(0, [this, info] { EventsOf(info.format).OnAdClickedEvent.Invoke(info.adUnitId, info); });
    return true;
}

double LocalAdNetwork::SecondsLeft() const {
    if (!m_screen || m_screen->settleAt < 0) return -1;
    const double left = m_screen->settleAt - m_queue.Now();
    // With settleAt 15, time 12 gives 3 and time 15.2 gives 0: an overdue timer must not look like
    // the negative value that means no countdown.
    return left > 0 ? left : 0;
}

LocalAdNetwork::UnitState LocalAdNetwork::StateOf(AdFormat format, const std::string& adUnitId) const {
    auto it = m_units.find(KeyOf(format, adUnitId));
    return it == m_units.end() ? UnitState::None : it->second.state;
}

// ---- ad views ----

void LocalAdNetwork::CreateView(AdFormat format, const std::string& unit, AdViewPosition position) {
    DestroyView(format, unit);  // creating again replaces the old view and its load
    // The entry is new, so its impression is unpaid: creating a view again allows one more revenue
    // report.
    View& v = m_views[KeyOf(format, unit)];
    v.view.format = format;
    v.view.adUnitId = unit;
    v.view.position = position;
    if (m_init == InitState::Ready)
        StartViewLoad(v);
    else
        v.waitingForSdk = true;
}

void LocalAdNetwork::StartViewLoad(View& v) {
    v.waitingForSdk = false;
    const AdFormat format = v.view.format;
    // The callback takes the format and unit id instead of a reference to v, which would dangle if
    // the view were destroyed before the fill time ended.
    const std::string unit = v.view.adUnitId;
    v.pending = Post(m_policy.fillTime, [this, format, unit] { FinishViewLoad(format, unit); });
}

void LocalAdNetwork::FinishViewLoad(AdFormat format, const std::string& unit) {
    auto it = m_views.find(KeyOf(format, unit));
    if (it == m_views.end()) return;
    View& v = it->second;
    v.pending = 0;
    // A failed view stays in the map unloaded and is not retried; it has to be created again to
    // load.
    if (auto error = LoadOutcome()) {
        ViewEventsOf(format).OnAdLoadFailedEvent.Invoke(unit, *error);
        return;
    }
    // Set before the event, so a handler that shows the view pays the impression itself; the call
    // after the event then finds it paid.
    v.view.loaded = true;
    ViewEventsOf(format).OnAdLoadedEvent.Invoke(unit, InfoFor(format, unit, ""));
    // The handler may have destroyed or replaced the view.
    it = m_views.find(KeyOf(format, unit));
    if (it != m_views.end()) MaybePayViewImpression(it->second);
}

// Called both when a load finishes and when visibility changes, because either can come last. A
// view shown first and loaded later returns here the first time and pays the second; hiding and
// showing it again pays nothing more.
void LocalAdNetwork::MaybePayViewImpression(View& v) {
    if (!v.view.loaded || !v.view.visible || v.impressionPaid) return;
    v.impressionPaid = true;
    AdInfo info = InfoFor(v.view.format, v.view.adUnitId, "");
    info.revenue = m_policy.revenue;
    Post(0, [this, info] { ViewEventsOf(info.format).OnAdRevenuePaidEvent.Invoke(info.adUnitId, info); });
}

// A colour set before the banner exists is dropped, and creating the banner again loses it.
void LocalAdNetwork::SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) {
    auto it = m_views.find(KeyOf(AdFormat::Banner, adUnitId));
    if (it != m_views.end()) it->second.view.background = color;
}

void LocalAdNetwork::SetViewVisible(AdFormat format, const std::string& unit, bool visible) {
    auto it = m_views.find(KeyOf(format, unit));
    if (it == m_views.end()) return;
    it->second.view.visible = visible;
    MaybePayViewImpression(it->second);
}

void LocalAdNetwork::DestroyView(AdFormat format, const std::string& unit) {
    auto it = m_views.find(KeyOf(format, unit));
    if (it == m_views.end()) return;
    // Without this the old load would finish on a new view created under the same key, ahead of
    // that view's own fill time.
    if (it->second.pending) m_queue.Cancel(it->second.pending);
    m_views.erase(it);
}

std::vector<LocalAdNetwork::AdView> LocalAdNetwork::AdViews() const {
    std::vector<AdView> out;
    for (auto& [key, v] : m_views) out.push_back(v.view);
    return out;
}

// Clicks the first match in key order, so of several loaded and visible views of one format the
// lowest unit id gets the event.
bool LocalAdNetwork::ClickAdView(AdFormat format, std::string* why) {
    for (auto& [key, v] : m_views) {
        if (v.view.format != format || !v.view.visible || !v.view.loaded) continue;
        const AdInfo info = InfoFor(format, v.view.adUnitId, "");
        Post(0, [this, info] { ViewEventsOf(info.format).OnAdClickedEvent.Invoke(info.adUnitId, info); });
        return true;
    }
    return Fail(why, std::string("no ") + AdFormatName(format) + " is on screen");
}

nlohmann::ordered_json LocalAdNetwork::State() const {
    using J = nlohmann::ordered_json;
    const char* init = m_init == InitState::Ready          ? "ready"
                       : m_init == InitState::Initialising ? "initialising"
                       : m_init == InitState::NoKey        ? "no-key"
                                                           : "not-started";
    J j{{"policy", AdPolicyToJson(m_policy)}, {"sdk", init}};
    J units = J::array();
    for (auto& [key, u] : m_units)
        units.push_back({{"format", AdFormatName(AdFormat(key.first))},
                         {"unit", key.second},
                         {"state", UnitStateName(u.state)}});
    j["units"] = units;
    if (m_screen) {
        j["onScreen"] = {{"format", AdFormatName(m_screen->format)},
                         {"unit", m_screen->adUnitId},
                         {"displayed", m_screen->displayed},
                         {"secondsLeft", SecondsLeft()}};
    } else {
        // Written as null so that the dump has the same keys with or without an ad.
        j["onScreen"] = nullptr;
    }
    J views = J::array();
    for (auto& [key, v] : m_views)
        views.push_back({{"format", AdFormatName(v.view.format)},
                         {"unit", v.view.adUnitId},
                         {"position", AdViewPositionName(v.view.position)},
                         {"visible", v.view.visible},
                         {"loaded", v.view.loaded}});
    j["views"] = views;
    return j;
}

}  // namespace td
