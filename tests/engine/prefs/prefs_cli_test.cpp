// The `tallydash prefs` command: list, get, set (string or --int), delete, with their exit codes,
// and a look into a profile without a store creating nothing.
#include "engine/prefs/prefs_cli.h"

#include <sstream>

#include "engine/core/log.h"
#include "prefs_fixture.h"

using namespace td;
using namespace td::testing_prefs;

namespace {

// One run of the command with what it must return: the exit code is compared on each step, and the
// printed text unless out is null.
struct Step {
    const char* verb;
    std::vector<std::string> args;
    bool asInt;
    int code;
    const char* out;  // nullptr: not checked
};

}  // namespace

TEST_F(PrefsTest, PrefsCommandVerbsAndExitCodes) {
    // The steps run in order against one store, so each depends on what earlier ones left: KQ_ios
    // is set as an integer, replaced by a string, deleted, and then both get and delete answer 1.
    // Code 2 marks a call that is itself wrong, such as a missing key, an unknown verb or a number
    // that doesn't fit 64 bits. A list escapes tab, newline and backslash so that each entry stays
    // on one line, while get prints the value raw.
    const Step steps[] = {
        {"set", {"KQ_ios", "1"}, true, 0, ""},
        {"set", {"AppData", "{\"_Lv\":3}"}, false, 0, ""},
        {"set", {"odd", "tab\there\nline\\"}, false, 0, ""},
        {"set", {"n", "x1"}, true, 2, ""},
        {"set", {"n", ""}, true, 2, ""},
        {"set", {"n", "99999999999999999999"}, true, 2, ""},
        {"set", {"n", "-9223372036854775808"}, true, 0, ""},
        {"list",
         {},
         false,
         0,
         "AppData\tstring\t{\"_Lv\":3}\nKQ_ios\tint\t1\nn\tint\t-"
         "9223372036854775808\nodd\tstring\ttab\\there\\nline\\\\\n"},
        {"get", {"odd"}, false, 0, "tab\there\nline\\\n"},
        {"get", {"KQ_ios"}, false, 0, "1\n"},
        {"set", {"KQ_ios", "1"}, false, 0, ""},  // set again as a string: the kind follows
        {"list",
         {},
         false,
         0,
         "AppData\tstring\t{\"_Lv\":3}\nKQ_ios\tstring\t1\nn\tint\t-"
         "9223372036854775808\nodd\tstring\ttab\\there\\nline\\\\\n"},
        {"delete", {"KQ_ios"}, false, 0, ""},
        {"get", {"KQ_ios"}, false, 1, ""},
        {"delete", {"KQ_ios"}, false, 1, ""},
        {"get", {}, false, 2, ""},
        {"set", {"only-key"}, false, 2, ""},
        {"list", {"extra"}, false, 2, ""},
        {"get", {"n"}, true, 2, ""},
        {"frobnicate", {}, false, 2, ""},
    };
    for (const Step& s : steps) {
        // Fresh streams for each step, so the text compared is that step's alone.
        std::ostringstream out, err;
        int code = RunPrefsCommand(dir.string(), s.verb, s.args, s.asInt, out, err);
        std::string what = std::string(s.verb) + (s.args.empty() ? "" : " " + s.args[0]);
        EXPECT_EQ(code, s.code) << what << ": " << err.str();
        // An empty string still demands that nothing was printed; only null skips the check.
        if (s.out) {
            EXPECT_EQ(out.str(), s.out) << what;
        }
        if (code != 0) {
            EXPECT_FALSE(err.str().empty()) << what << " says why it failed";
        }
    }
    // What the command wrote is what the game reads.
    PrefsStore store;
    ASSERT_TRUE(store.Open(file));
    EXPECT_EQ(store.GetString("AppData"), "{\"_Lv\":3}");
    // The lowest 64-bit integer must come through parsing and storage unchanged.
    EXPECT_EQ(store.GetInt("n"), INT64_MIN);
    EXPECT_FALSE(store.HasKey("KQ_ios"));
}

TEST_F(PrefsTest, PrefsCommandLooksIntoAMissingProfileWithoutCreatingIt) {
    std::string profile = (dir / "nobody-played-yet").string();
    std::ostringstream out, err;
    // Listing a missing profile succeeds with no output, while get and delete answer 1, just as
    // for an absent key.
    EXPECT_EQ(RunPrefsCommand(profile, "list", {}, false, out, err), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(RunPrefsCommand(profile, "get", {"AppData"}, false, out, err), 1);
    EXPECT_EQ(RunPrefsCommand(profile, "delete", {"AppData"}, false, out, err), 1);
    EXPECT_FALSE(fs::exists(profile + "/prefs.sqlite"));
}

TEST_F(PrefsTest, PrefsCommandFailsWhenTheStoreCannotBeReached) {
    // A plain file in the middle of the path stops the profile folder from being created,
    // whichever user runs the test.
    WriteBytes((dir / "file").string(), "a file, not a folder");
    std::string profile = (dir / "file" / "profile").string();
    ScopedLogCapture log;
    std::ostringstream out, err;
    EXPECT_EQ(RunPrefsCommand(profile, "set", {"AppData", "{}"}, false, out, err), 1);
    EXPECT_NE(err.str().find("cannot be written"), std::string::npos) << err.str();
}
