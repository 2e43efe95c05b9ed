// The local ad network and its policy: the `--ads` values, answers that never arrive inside
// the call that caused them, automatic settles, and the script command.
#include <gtest/gtest.h>

#include "services_fixture.h"

namespace td::test {
namespace {

// One --ads text and what parsing it must give. For refused texts the members after ok are
// placeholders, because the test returns before it compares them.
struct PolicyArgCase {
    const char* text;
    bool ok;
    AdFillMode mode;
    double initDelay, fillTime;
    AdSettle settle;
    double after;
};
void PrintTo(const PolicyArgCase& c, std::ostream* os) {
    *os << c.text;
}

// Accepted rows repeat the defaults for whatever the text leaves out: "fill" alone expects init
// 1.0, fill time 0.5, Complete and 5.0. Options may come in any order, so
// "fill,settle=close,after=3,init=2.5" changes three values and leaves the fill time at 0.5.
const PolicyArgCase kPolicyArgs[] = {
    {"fill", true, AdFillMode::Fill, 1.0, 0.5, AdSettle::Complete, 5.0},
    {"nofill", true, AdFillMode::NoFill, 1.0, 0.5, AdSettle::Complete, 5.0},
    {"fail-load,init=0", true, AdFillMode::FailLoad, 0.0, 0.5, AdSettle::Complete, 5.0},
    {"fail-show,fill-time=0.25,settle=manual", true, AdFillMode::FailShow, 1.0, 0.25, AdSettle::Manual, 5.0},
    {"fill,settle=close,after=3,init=2.5", true, AdFillMode::Fill, 2.5, 0.5, AdSettle::Close, 3.0},
    {"fill,settle=fail-show", true, AdFillMode::Fill, 1.0, 0.5, AdSettle::FailShow, 5.0},
    {"", false, AdFillMode::Fill, 0, 0, AdSettle::Manual, 0},
    {"full", false, AdFillMode::Fill, 0, 0, AdSettle::Manual, 0},
    {"fill,init", false, AdFillMode::Fill, 0, 0, AdSettle::Manual, 0},
    {"fill,init=-1", false, AdFillMode::Fill, 0, 0, AdSettle::Manual, 0},
    {"fill,init=1s", false, AdFillMode::Fill, 0, 0, AdSettle::Manual, 0},
    {"fill,speed=2", false, AdFillMode::Fill, 0, 0, AdSettle::Manual, 0},
    {"fill,settle=later", false, AdFillMode::Fill, 0, 0, AdSettle::Manual, 0},
};

class PolicyArg : public ::testing::TestWithParam<PolicyArgCase> {};

TEST_P(PolicyArg, ParsesOrRefusesWithoutTouchingThePolicy) {
    const PolicyArgCase& c = GetParam();
    AdPolicy p;
    // The copy is taken before the parse, so a refused text that had already changed some member
    // would show up as a difference.
    const AdPolicy before = p;
    std::string error;
    // A wrong verdict ends the test here, since the checks below depend on which way the parse
    // went.
    ASSERT_EQ(ParseAdPolicyArg(c.text, p, error), c.ok) << c.text << ": " << error;
    if (!c.ok) {
        EXPECT_EQ(p, before);
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(p.mode, c.mode);
    // Exact comparison of doubles works because the times in the table, such as 0.25 and 2.5, have
    // exact binary forms.
    EXPECT_EQ(p.initDelay, c.initDelay);
    EXPECT_EQ(p.fillTime, c.fillTime);
    EXPECT_EQ(p.settle, c.settle);
    EXPECT_EQ(p.settleAfter, c.after);
    // Both written forms read back to the same policy.
    AdPolicy again, fromJson;
    // Reading back starts from a default policy, so a value dropped from the written form falls
    // back to its default and fails the comparison. For "fail-show,fill-time=0.25,settle=manual" a
    // lost fill time would come back as 0.5.
    ASSERT_TRUE(ParseAdPolicyArg(AdPolicyArg(p), again, error)) << AdPolicyArg(p);
    EXPECT_EQ(again, p);
    ASSERT_TRUE(AdPolicyFromJson(AdPolicyToJson(p), fromJson, error));
    EXPECT_EQ(fromJson, p);
}

INSTANTIATE_TEST_SUITE_P(Cases, PolicyArg, ::testing::ValuesIn(kPolicyArgs));

TEST(AdPolicyJson, RefusesWrongMembers) {
    // In turn: a member of the wrong type, a negative time, an unknown member, and valid JSON that
    // is not an object. Each must leave the policy at its defaults.
    for (const char* text : {R"({"mode": 1})", R"({"fillTime": -2})", R"({"colour": "red"})", R"([1])"}) {
        AdPolicy p;
        std::string error;
        EXPECT_FALSE(AdPolicyFromJson(nlohmann::ordered_json::parse(text), p, error)) << text;
        EXPECT_EQ(p, AdPolicy{});
    }
}

class LocalNetworkTest : public ServicesTest {
  protected:
    // Counts the rewarded events as they arrive: "loaded", "displayed", "reward", "hidden", ...
    void Listen() {
        // Only the rewarded format and the SDK's ready event are recorded. Interstitial events
        // leave no trace in seen, so tests with both formats must ask the network about the
        // interstitial directly.
        auto& ev = net().Rewarded;
        ev.OnAdLoadedEvent += Handler<void(const std::string&, const AdInfo&)>::Static(
            [this](const std::string&, const AdInfo&) { seen.push_back("loaded"); });
        ev.OnAdLoadFailedEvent += Handler<void(const std::string&, const AdError&)>::Static(
            [this](const std::string&, const AdError& e) {
                seen.push_back(std::string("load-failed ") + AdErrorCodeName(e.code));
            });
        ev.OnAdDisplayedEvent += Handler<void(const std::string&, const AdInfo&)>::Static(
            [this](const std::string&, const AdInfo&) { seen.push_back("displayed"); });
        ev.OnAdDisplayFailedEvent += Handler<void(const std::string&, const AdError&, const AdInfo&)>::Static(
            [this](const std::string&, const AdError& e, const AdInfo&) {
                seen.push_back(std::string("display-failed ") + AdErrorCodeName(e.code));
            });
        ev.OnAdReceivedRewardEvent +=
            Handler<void(const std::string&, const AdReward&, const AdInfo&)>::Static(
                [this](const std::string&, const AdReward&, const AdInfo&) { seen.push_back("reward"); });
        ev.OnAdHiddenEvent += Handler<void(const std::string&, const AdInfo&)>::Static(
            [this](const std::string&, const AdInfo&) { seen.push_back("hidden"); });
        ev.OnAdRevenuePaidEvent += Handler<void(const std::string&, const AdInfo&)>::Static(
            [this](const std::string&, const AdInfo& i) { seen.push_back("revenue " + i.placement); });
        net().OnSdkInitializedEvent += Handler<void(const SdkConfiguration&)>::Static(
            [this](const SdkConfiguration&) { seen.push_back("ready"); });
    }
    // Gets the SDK past its start-up delay. The wait is read from the current policy, so a test
    // must set its policy first; with a delay of 0.1 this runs 0.15 seconds, the extra 0.05
    // allowing for whole frames.
    void Ready() {
        net().SetSdkKey("k");
        net().InitializeSdk();
        RunFor(net().policy().initDelay + 0.05);
    }
    // Events in order of arrival. Tests clear it to drop the start-up and load entries before the
    // part they compare.
    std::vector<std::string> seen;
};

TEST_F(LocalNetworkTest, NoAnswerArrivesInsideTheCallThatCausedIt) {
    // With both delays at zero nothing is left to wait for, so any lateness in the answers comes
    // from their being held for the next frame.
    SetPolicy(AdFillMode::Fill, AdSettle::Manual, 0.0, 0.0);
    Listen();
    net().SetSdkKey("k");
    net().InitializeSdk();
    EXPECT_TRUE(seen.empty());
    Frame();
    EXPECT_EQ(seen, std::vector<std::string>{"ready"});
    // Two calls in one frame, one that will succeed and one that must fail. Neither may add to
    // seen yet, and the next frame delivers both answers in the order of the calls.
    net().LoadRewardedAd("u");
    net().ShowRewardedAd("nothing-loaded");
    EXPECT_EQ(seen.size(), 1u);
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"ready", "loaded", "display-failed FullscreenAdNotReady"}));
    net().ShowRewardedAd("u");
    ASSERT_NE(net().AdOnScreen(), nullptr);
    // Settling takes the ad off the screen at once, but its events still wait: seen stays at three
    // entries until the next frame adds the four of the show.
    EXPECT_TRUE(net().CompleteAdOnScreen());
    EXPECT_EQ(net().AdOnScreen(), nullptr);
    EXPECT_EQ(seen.size(), 3u);
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"ready", "loaded", "display-failed FullscreenAdNotReady",
                                              "displayed", "revenue rewarded", "reward", "hidden"}));
}

struct SettleCase {
    const char* name;
    AdSettle settle;
    std::vector<std::string> events;  // after the show, once settled
};
void PrintTo(const SettleCase& c, std::ostream* os) {
    *os << c.name;
}

// Complete and Close differ only in the reward; a closed ad still counts as displayed and paid. A
// failed show gives neither a display nor revenue, just the one failure.
const SettleCase kSettles[] = {
    {"Complete", AdSettle::Complete, {"displayed", "revenue rewarded", "reward", "hidden"}},
    {"Close", AdSettle::Close, {"displayed", "revenue rewarded", "hidden"}},
    {"FailShow", AdSettle::FailShow, {"display-failed AdDisplayFailed"}},
};

// The fixture already derives from the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second copy of that base.
class AutoSettle : public LocalNetworkTest, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(AutoSettle, TheAdSettlesByItselfAfterItsTime) {
    // Built by hand because the fixture's SetPolicy has no argument for settleAfter.
    AdPolicy p;
    p.settle = GetParam().settle;
    p.settleAfter = 3.0;
    p.initDelay = 0.5;
    net().SetPolicy(p);
    Listen();
    Ready();
    net().LoadRewardedAd("u");
    // Longer than the default fill time of 0.5, so the ad is loaded before the show. Clearing seen
    // afterwards drops "ready" and "loaded".
    RunFor(0.6);
    seen.clear();
    net().ShowRewardedAd("u");
    // Two of the three seconds pass, leaving about 1.0, with a tolerance for whole frames. The
    // next 1.1 seconds carry the total to 3.1, just past the settle time. The ad holds the screen
    // until then in the FailShow case too.
    RunFor(2.0);
    ASSERT_NE(net().AdOnScreen(), nullptr);
    EXPECT_NEAR(net().SecondsLeft(), 1.0, 0.05);
    RunFor(1.1);
    EXPECT_EQ(net().AdOnScreen(), nullptr);
    EXPECT_EQ(seen, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoSettle, ::testing::ValuesIn(kSettles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalNetworkTest, WithoutAKeyTheSdkNeverGetsReady) {
    Listen();
    net().SetSdkKey("");
    net().InitializeSdk();
    // Five times the default start-up delay of 1.0, so silence here means the SDK refused to start
    // and was not merely slow.
    RunFor(5.0);
    EXPECT_FALSE(net().IsInitialized());
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(log->Contains(LogLevel::Error, "no SDK key"));
}

TEST_F(LocalNetworkTest, OneFullScreenAdAtATime) {
    SetPolicy(AdFillMode::Fill, AdSettle::Manual, 0.1, 0.1);
    Listen();
    Ready();
    net().LoadRewardedAd("u");
    net().LoadInterstitial("i");
    // Twice the fill time, so both ads are loaded and the second show can fail only because the
    // screen is taken.
    RunFor(0.2);
    net().ShowRewardedAd("u");
    net().ShowInterstitial("i");
    seen.clear();
    Frame();
    EXPECT_EQ(net().AdOnScreen()->format, AdFormat::Rewarded);
    EXPECT_TRUE(net().IsInterstitialReady("i"));  // a refused show keeps the loaded ad
}

struct ScriptCase {
    // Each row needs at least two words, because the failure message below prints the second one.
    std::vector<std::string> args;
    bool valid;
};

// The refused rows are an unknown action, an action the banner does not have, an unknown format,
// and a policy text that does not parse.
const ScriptCase kScriptCases[] = {
    {{"rewarded", "complete"}, true},  {{"rewarded", "close"}, true},
    {{"rewarded", "fail-show"}, true}, {{"interstitial", "display"}, true},
    {{"interstitial", "close"}, true}, {{"interstitial", "fail-show"}, true},
    {{"banner", "click"}, true},       {{"policy", "nofill,init=1"}, true},
    {{"rewarded", "skip"}, false},     {{"banner", "close"}, false},
    {{"video", "close"}, false},       {{"policy", "never"}, false},
};

// Validation returns the problem as text, empty when the command is fine. It looks at the words
// alone: "rewarded complete" passes here with no ad loaded, though running it in that state fails.
TEST_F(LocalNetworkTest, ScriptCommandsAreCheckedBeforeTheRun) {
    for (const auto& c : kScriptCases)
        EXPECT_EQ(ValidateAdCommand(c.args).empty(), c.valid) << c.args[0] << " " << c.args[1];
}

TEST_F(LocalNetworkTest, ScriptCommandsSettleTheAdOnScreen) {
    SetPolicy(AdFillMode::Fill, AdSettle::Manual, 0.1, 0.1);
    Listen();
    Ready();
    std::string error;
    EXPECT_FALSE(RunAdCommand({"rewarded", "complete"}, error));
    EXPECT_NE(error.find("no full-screen ad"), std::string::npos);
    net().LoadRewardedAd("u");
    RunFor(0.2);
    net().ShowRewardedAd("u");
    // The ad on screen is a rewarded one, so a command for the other format is refused and must
    // leave it there for the close below.
    EXPECT_FALSE(RunAdCommand({"interstitial", "display"}, error));
    // No frame has run since the show, so "displayed" and the revenue are still waiting and
    // survive this clear; only "ready" and "loaded" are dropped.
    seen.clear();
    EXPECT_TRUE(RunAdCommand({"rewarded", "close"}, error)) << error;
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"displayed", "revenue rewarded", "hidden"}));
    EXPECT_TRUE(RunAdCommand({"policy", "nofill"}, error));
    EXPECT_EQ(net().policy().mode, AdFillMode::NoFill);
}

}  // namespace
}  // namespace td::test
