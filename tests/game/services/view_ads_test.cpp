// The banner and medium-rectangle wrappers: what Show asks of the SDK, and the log lines,
// ad events and revenue reports of their events.
#include <gtest/gtest.h>

#include "game/services/ad_mediation_helper.h"
#include "game/services/banner_ad.h"
#include "game/services/mrec_ad.h"
#include "services_fixture.h"

namespace td::test {
namespace {

// One view format under one fill mode, with everything its Show must leave behind.
struct ViewCase {
    const char* name;
    AdFormat format;
    AdFillMode mode;
    // Fragments, each of which must appear somewhere in the log; their order is not checked.
    std::vector<std::string> logs;
    std::vector<std::string> adEvents;  // "Action Type placement"
    std::vector<std::string> revenue;   // placements of the revenue reports
};
void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.name;
}

// Both formats report their ad events under the type "Banner", so only the revenue placement,
// "banner" or "mrec", tells them apart. "Show" is recorded even when the load then fails, and
// "FailedShow" follows it.
const ViewCase kViewCases[] = {
    {"BannerFills",
     AdFormat::Banner,
     AdFillMode::Fill,
     {"Banner 加载成功", "Banner ad revenue paid"},
     {"Show Banner 1"},
     {"banner"}},
    {"BannerNoFill",
     AdFormat::Banner,
     AdFillMode::NoFill,
     {"Banner 加载失败 ： NoFill", "No fill"},
     {"Show Banner 1", "FailedShow Banner 1"},
     {}},
    {"MrecFills",
     AdFormat::MRec,
     AdFillMode::Fill,
     {"Mrec 加载成功", "Mrec ad revenue paid"},
     {"Show Banner 1"},
     {"mrec"}},
    {"MrecLoadFails",
     AdFormat::MRec,
     AdFillMode::FailLoad,
     {"Mrec 加载失败 ： NetworkError", "Network error while loading the ad"},
     {"Show Banner 1", "FailedShow Banner 1"},
     {}},
};

class ViewAds : public ServicesTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewAds, ShowReportsLoadsAndRevenue) {
    const ViewCase& c = GetParam();
    // Leaves the start-up delay at 1.0 and the fill time at 0.5, which the waits of 1.2 and 1.0
    // seconds below are chosen to outlast.
    SetPolicy(c.mode);
    AdMediationHelper::Instance();
    RunFor(1.2);  // ready: the wrappers listen
    const bool banner = c.format == AdFormat::Banner;
    if (banner)
        BannerAD::Instance()->Show();
    else
        MrecAD::Instance()->Show();
    RunFor(1.0);
    std::vector<std::string> views;
    // The full-screen wrappers request their own ads once the SDK is ready, so their events are
    // filtered out here.
    for (auto& e : Events("ad"))
        if (e.text1 == "Banner") views.push_back(e.name + " " + *e.text1 + " " + e.text3.value_or(""));
    EXPECT_EQ(views, c.adEvents);
    std::vector<std::string> revenue;
    for (auto& e : Events("ad_revenue")) {
        EXPECT_EQ(e.name, kAdRevenueSourceMediation);
        revenue.push_back(e.text1.value_or(""));
    }
    EXPECT_EQ(revenue, c.revenue);
    for (auto& line : c.logs) EXPECT_TRUE(log->Contains(line)) << line;

    // Holds for the failing rows too: a load without an ad leaves the view in place and visible.
    auto shown = net().AdViews();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].format, c.format);
    EXPECT_EQ(shown[0].adUnitId, banner ? kBannerUnit : kMRecUnit);
    EXPECT_EQ(shown[0].position, AdViewPosition::BottomCenter);
    EXPECT_TRUE(shown[0].visible);
    // Only the banner gets a background colour, and it is black.
    EXPECT_EQ(shown[0].background, banner ? std::optional<AdColor>(AdColor{0, 0, 0, 255}) : std::nullopt);

    // Hide keeps the view and only makes it invisible, while Destroy removes it, so the count goes
    // from one to none.
    if (banner)
        BannerAD::Instance()->Hide();
    else
        MrecAD::Instance()->Hide();
    ASSERT_EQ(net().AdViews().size(), 1u);
    EXPECT_FALSE(net().AdViews()[0].visible);
    if (banner)
        BannerAD::Instance()->Destroy();
    else
        MrecAD::Instance()->Destroy();
    EXPECT_TRUE(net().AdViews().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewAds, ::testing::ValuesIn(kViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, ABannerShownBeforeTheSdkIsReadyLoadsOnceItIs) {
    SetPolicy(AdFillMode::Fill, AdSettle::Manual, 1.0, 0.5);
    AdMediationHelper::Instance();
    Frame();
    BannerAD::Instance()->Show();  // the home screen comes up before the SDK
    // About half a second in, the SDK is still inside its start-up delay of 1.0, so the view
    // exists but has nothing loaded. The further 1.2 seconds bring the total to about 1.7, past
    // the delay plus the fill time, 1.5.
    RunFor(0.5);
    EXPECT_FALSE(net().AdViews()[0].loaded);
    RunFor(1.2);
    EXPECT_TRUE(net().AdViews()[0].loaded);
    EXPECT_TRUE(log->Contains("Banner 加载成功"));
}

TEST_F(ServicesTest, ClicksOnTheViewsAreLogged) {
    AdMediationHelper::Instance();
    RunFor(1.2);
    BannerAD::Instance()->Show();
    MrecAD::Instance()->Show();
    RunFor(1.0);
    EXPECT_TRUE(net().ClickAdView(AdFormat::Banner));
    EXPECT_TRUE(net().ClickAdView(AdFormat::MRec));
    // Clicks are answered like other calls, on a later frame, so the log is read only after some
    // frames have run.
    RunFor(0.1);
    EXPECT_TRUE(log->Contains("Banner 点击"));
    EXPECT_TRUE(log->Contains("Mrec 点击"));
}

}  // namespace
}  // namespace td::test
