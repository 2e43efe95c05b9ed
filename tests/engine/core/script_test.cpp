// The headless script: timed lines checked against the registered commands before a run.
#include <gtest/gtest.h>

#include "engine/core/script_commands.h"

using namespace td;

namespace {
// Both tests call this first, so in one process the same two names are registered twice.
void AddTestCommands() {
    // One to two arguments. The check returns an empty string to accept, otherwise the error text;
    // it can read a[0] because the count is tested first: "1 tapx" yields the usage message.
    ScriptCommands::Register({"tapx", 1, 2, "tapx X [Y]", [](const std::vector<std::string>& a) {
                                  return ScriptCommands::IsNumber(a[0]) ? "" : "'" + a[0] + "' is not a number";
                              },
                              nullptr});
    // No arguments and no check, so "1 stop now" fails on the count alone.
    ScriptCommands::Register({"stop", 0, 0, "stop", nullptr, nullptr});
}
}  // namespace

TEST(Script, ParsesTimedLinesCommentsAndSortsByTime) {
    AddTestCommands();
    std::vector<ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(ScriptCommands::Parse("# warm-up\n2.5 tapx 10 20  # right side\n\n1 stop\n", lines, error)) << error;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].command, "stop");
    // Comment and blank lines count too: stop is on the fourth line of the text, yet sorts first
    // because 1 is before 2.5.
    EXPECT_EQ(lines[0].lineNumber, 4);
    EXPECT_DOUBLE_EQ(lines[1].time, 2.5);
    EXPECT_EQ(lines[1].args, (std::vector<std::string>{"10", "20"}));
}

TEST(Script, MalformedLinesNameTheLine) {
    AddTestCommands();
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"1 stop\nsoon stop\n", "line 2: 'soon' is not a time"},
        {"1 jump\n", "line 1: unknown command 'jump'"},
        {"1 stop now\n", "line 1: 'stop' takes stop"},
        {"1 tapx\n", "line 1: 'tapx' takes tapx X [Y]"},
        {"\n\n3 tapx left\n", "line 3: 'left' is not a number"},
        {"-1 stop\n", "line 1:"},
        {"4\n", "line 1: a command is missing"},
    };
    for (auto& c : cases) {
        std::vector<ScriptLine> lines;
        std::string error;
        EXPECT_FALSE(ScriptCommands::Parse(c.text, lines, error)) << c.text;
        // Matches a substring, so the "-1 stop" case pins only the line prefix, not the wording.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}
