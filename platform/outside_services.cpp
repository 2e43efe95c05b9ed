/*
 * Decides which implementation answers for ads, analytics, attribution and the social SDK. One
 * process-wide Current record holds the local set in use and an optional replacement per service;
 * the accessors look for a replacement first and fall back to the local set, which is built on
 * first need. A scoped local set swaps itself into that record and puts the former one back when
 * it ends. The script command "ad" is validated as text and then run against the local ad network,
 * and the hooks at the end tie pumping, closing, the command and the state dump to the
 * application.
 */
#include "platform/outside_services.h"

#include <nlohmann/json.hpp>

#include "engine/core/app_hooks.h"
#include "engine/core/log.h"
#include "engine/core/script_commands.h"
#include "engine/core/state_dump.h"
#include "platform/install.h"

namespace td {
namespace {

// Only `owned` owns anything here. The other pointers are borrowed, so what they point to must
// outlive its use or be reset first.
struct Current {
    std::unique_ptr<LocalServices> owned;  // the process's own local set
    LocalServices* local = nullptr;        // the one in use (owned, or a test's)
    AdMediationSdk* ads = nullptr;         // replacements, or nullptr for the local ones
    AnalyticsSdk* analytics = nullptr;
    AttributionSdk* attribution = nullptr;
    SocialSdk* social = nullptr;
};

Current& Cur() {
    static Current c;
    return c;
}

}  // namespace

LocalServices::LocalServices(EventStore::Options storeOptions) : store(storeOptions) {}

// The body runs before the members are destroyed, so the queue and the store still exist while
// they are emptied and closed.
LocalServices::~LocalServices() {
    // Answers still waiting would call into services that are going away.
    queue.Clear();
    // After OutsideServices::Shutdown() this is a second Close() on the same store.
    store.Close();
}

LocalServices& OutsideServices::Local() {
    Current& c = Cur();
    if (!c.local) {
        if (!c.owned) c.owned = std::make_unique<LocalServices>();
        c.local = c.owned.get();
    }
    return *c.local;
}

// The replacement is tested first, so with one in place Local() is not called and no local set is
// built for it.
AdMediationSdk& OutsideServices::Ads() {
    return Cur().ads ? *Cur().ads : Local().ads;
}
AnalyticsSdk& OutsideServices::Analytics() {
    return Cur().analytics ? *Cur().analytics : Local().analytics;
}
AttributionSdk& OutsideServices::Attribution() {
    return Cur().attribution ? *Cur().attribution : Local().attribution;
}
SocialSdk& OutsideServices::Social() {
    return Cur().social ? *Cur().social : Local().social;
}
LocalAdNetwork* OutsideServices::LocalAds() {
    return Cur().ads ? nullptr : &Local().ads;
}

// Replacements sit beside the local set, not inside it, so one set here stays in force across a
// ScopedLocalServices.
void OutsideServices::UseAds(AdMediationSdk* sdk) {
    Cur().ads = sdk;
}
void OutsideServices::UseAnalytics(AnalyticsSdk* sdk) {
    Cur().analytics = sdk;
}
void OutsideServices::UseAttribution(AttributionSdk* sdk) {
    Cur().attribution = sdk;
}
void OutsideServices::UseSocial(SocialSdk* sdk) {
    Cur().social = sdk;
}

bool OutsideServices::OpenEventStore(const std::string& profileDir) {
    return Local().store.Open(EventStore::FileIn(profileDir));
}

bool OutsideServices::SetAdPolicyFromArg(const std::string& value, std::string& error) {
    // Parsing works on a copy: a malformed value returns before SetPolicy and LockPolicy and
    // leaves the network as it was.
    AdPolicy policy = Local().ads.policy();
    if (!ParseAdPolicyArg(value, policy, error)) return false;
    Local().ads.SetPolicy(policy);
    Local().ads.LockPolicy();
    return true;
}

// Answers go out before the problems are reported, so trouble with an event appended by one of
// those callbacks can be reported in the same pump.
void OutsideServices::Pump() {
    LocalServices& l = Local();
    l.queue.Pump();
    l.store.ReportProblems();
}

void OutsideServices::Shutdown() {
    Current& c = Cur();
    // Reads the pointer directly instead of calling Local(), which would build a whole set just to
    // close it.
    if (c.local) c.local->store.Close();
}

// The former set is remembered before the switch, so nested scopes unwind correctly when they end
// in reverse order.
ScopedLocalServices::ScopedLocalServices(EventStore::Options storeOptions)
    : m_services(std::make_unique<LocalServices>(storeOptions)), m_previous(Cur().local) {
    Cur().local = m_services.get();
}

ScopedLocalServices::~ScopedLocalServices() {
    // The former set goes back first, so nothing can reach the dying one through OutsideServices
    // while it is destroyed.
    Cur().local = m_previous;
    m_services.reset();
}

// ---- the script command ----

namespace {

std::optional<AdFormat> FormatFromText(const std::string& t) {
    if (t == "rewarded") return AdFormat::Rewarded;
    if (t == "interstitial") return AdFormat::Interstitial;
    if (t == "banner") return AdFormat::Banner;
    if (t == "mrec") return AdFormat::MRec;
    return std::nullopt;
}

bool IsFullScreenAction(const std::string& a) {
    return a == "complete" || a == "close" || a == "fail-show" || a == "display" || a == "click";
}

}  // namespace

std::string AdScriptUsage() {
    return "ad rewarded complete|close|fail-show|display|click, ad interstitial "
           "display|close|fail-show|complete|click, "
           "ad banner|mrec click, ad policy MODE[,KEY=VALUE...]";
}

// An empty string means valid. The policy is parsed into a throwaway, so nothing changes here;
// {"banner", "close"} yields "'ad banner' only knows click".
std::string ValidateAdCommand(const std::vector<std::string>& args) {
    if (args.size() != 2) return "'ad' takes " + AdScriptUsage();
    if (args[0] == "policy") {
        AdPolicy p;
        std::string error;
        return ParseAdPolicyArg(args[1], p, error) ? "" : "ad policy: " + error;
    }
    auto format = FormatFromText(args[0]);
    if (!format) return "'ad' wants rewarded, interstitial, banner, mrec or policy, not '" + args[0] + "'";
    if (*format == AdFormat::Banner || *format == AdFormat::MRec)
        return args[1] == "click" ? "" : "'ad " + args[0] + "' only knows click";
    if (!IsFullScreenAction(args[1]))
        return "'ad " + args[0] + "' wants complete, close, fail-show, display or click, not '" + args[1] +
               "'";
    return "";
}

bool RunAdCommand(const std::vector<std::string>& args, std::string& error) {
    // Validating again covers direct callers, and it guarantees that FormatFromText below returns
    // a value and that the action is a known one.
    if (std::string problem = ValidateAdCommand(args); !problem.empty()) {
        error = problem;
        return false;
    }
    LocalAdNetwork* net = OutsideServices::LocalAds();
    if (!net) {
        error = "the local ad network is not in use";
        return false;
    }
    if (args[0] == "policy") {
        // Starts from the network's current policy, with text that validation has already parsed
        // once. Unlike SetAdPolicyFromArg, this does not lock the policy.
        AdPolicy p = net->policy();
        ParseAdPolicyArg(args[1], p, error);
        net->SetPolicy(p);
        return true;
    }
    const AdFormat format = *FormatFromText(args[0]);
    const std::string& a = args[1];
    if (format == AdFormat::Banner || format == AdFormat::MRec) return net->ClickAdView(format, &error);
    if (a == "complete") return net->CompleteAdOnScreen(format, &error);
    if (a == "close") return net->CloseAdOnScreen(format, &error);
    if (a == "fail-show") return net->FailAdOnScreen(format, &error);
    if (a == "display") return net->DisplayAdOnScreen(format, &error);
    // Only "click" is left, since validation admits five full-screen actions and four were handled
    // above.
    return net->ClickAdOnScreen(format, &error);
}

// The frame and shutdown hooks of the outside services, the script line "ad" and the ads' part of
// the state dump.
void AddOutsideServicesHooks() {
    AppHooks::OnBeforeFrame("outside services", [] { OutsideServices::Pump(); });
    AppHooks::OnShutdown("event store", [] { OutsideServices::Shutdown(); });
    ScriptCommand cmd;
    cmd.name = "ad";
    cmd.minArgs = 2;
    cmd.maxArgs = 2;
    cmd.usage = AdScriptUsage();
    cmd.validate = ValidateAdCommand;
    cmd.run = [](const std::vector<std::string>& args) {
        std::string error;
        if (!RunAdCommand(args, error)) LogWarning("script: ad " + args[0] + " " + args[1] + ": " + error);
    };
    ScriptCommands::Register(std::move(cmd));
    StateDump::AddProvider("ads", [] {
        LocalAdNetwork* net = OutsideServices::LocalAds();
        // With a replacement ad SDK in use the key "ads" stays in the dump, as null.
        return net ? net->State() : Json(nullptr);
    });
}

}  // namespace td
