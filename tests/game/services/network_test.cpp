// Reachability switched by the script, and the desktop URL opener.
#include <gtest/gtest.h>

#include "engine/core/script_commands.h"
#include "services_fixture.h"

namespace td::test {
namespace {

TEST_F(ServicesTest, TheNetworkScriptCommandSwitchesReachability) {
    const ScriptCommand* cmd = ScriptCommands::Find("network");
    ASSERT_NE(cmd, nullptr);
    // A non-empty result is the refusal.
    EXPECT_FALSE(cmd->validate({"sideways"}).empty());
    struct Step {
        const char* arg;
        NetworkReachability expected;
    };
    // The fixture starts with the network reachable, so going offline first makes every step a
    // real change. With "online" first, a command that did nothing could pass that step.
    for (Step s : {Step{"offline", NetworkReachability::NotReachable},
                   Step{"carrier", NetworkReachability::ReachableViaCarrierDataNetwork},
                   Step{"online", NetworkReachability::ReachableViaLocalAreaNetwork}}) {
        EXPECT_TRUE(cmd->validate({s.arg}).empty());
        cmd->run({s.arg});
        EXPECT_EQ(Application::internetReachability(), s.expected) << s.arg;
    }
}

TEST_F(ServicesTest, TheDesktopUrlOpenerLogsAndRemembersTheAddress) {
    // The list of opened addresses and the opener itself live outside the fixture, which does not
    // reset them. The test therefore clears the list at both ends and removes the opener
    // afterwards.
    ClearOpenedUrls();
    InstallDesktopUrlOpener(/*launchBrowser=*/false);
    Application::OpenURL("https://example.com/privacy");
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"https://example.com/privacy"});
    EXPECT_TRUE(log->Contains("OpenURL https://example.com/privacy"));
    Application::SetUrlOpener(nullptr);
    ClearOpenedUrls();
}

}  // namespace
}  // namespace td::test
