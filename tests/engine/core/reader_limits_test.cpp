// The guards every reader of outside data runs first: the JSON pre-check (NUL bytes, nesting
// outside strings), the UTF-8 repair for text that reaches a JSON writer or the log, finite
// numbers, files read without blocking and within their size, and template inclusion that
// detects a cycle but not a template used twice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/clip.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/scene_io.h"
#include "engine/core/log.h"
#include "engine/core/text_limits.h"
#include "engine/core/world.h"

namespace fs = std::filesystem;

namespace td {
namespace {

TEST(ReaderLimits, JsonPrecheckFindsNulBytesAndDeepNestingOutsideStrings) {
    struct Case {
        std::string text;
        std::string problem;  // "" = fine
    };
    const Case cases[] = {
        {"[{\"a\": [1, 2]}]", ""},
        {std::string(256, '[') + std::string(256, ']'), ""},
        {std::string(257, '[') + std::string(257, ']'), "line 1: nested deeper than 256 levels"},
        {"{\"a\":\n\"" + std::string(1000, '[') + "\"}", ""},          // brackets in a string do not count
        {"[\"\\\"" + std::string(300, '{') + "\"]", ""},               // nor after an escaped quote
        {std::string("[1]\0]]]", 7), "line 1: a NUL byte"},
        {std::string("{\n\n\"a\": \"x\0y\"}", 14), "line 3: a NUL byte"},  // inside a string too: never valid
        {"]]]]", ""},                                                  // the parser reports the syntax
    };
    for (const Case& c : cases) EXPECT_EQ(CheckJsonText(c.text), c.problem) << c.text.substr(0, 40);
    // Index 2 is the text with 257 levels, so keep that case in its place. It shows that the
    // parser's entry point applies the check and turns the problem into an exception.
    EXPECT_THROW(ParseJsonText(cases[2].text, "deep.asset"), SceneError);
    try {
        ParseJsonText("{\"a\": 1e99999}", "big.asset");
        ADD_FAILURE() << "a number past a double's range is refused";
    } catch (const SceneError& e) {
        // The name passed in has to appear in the message, or nobody could tell which file holds
        // the number.
        EXPECT_NE(std::string(e.what()).find("big.asset"), std::string::npos) << e.what();
    }
}

TEST(ReaderLimits, TextThatIsNotUtf8IsRepairedBytewise) {
    struct Case {
        std::string in, out;
    };
    // U+FFFD, the replacement character, as its three UTF-8 bytes.
    const std::string r = "\xEF\xBF\xBD";
    // Each bad byte is replaced on its own and not the sequence as a whole: the overlong pair C0
    // AF yields two marks, the four bytes past the last code point yield four.
    const Case cases[] = {
        {"plain", "plain"},
        {"gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F"},            // two-byte letters stay
        {"\xE5\x8A\xA0\xE8\xBD\xBD", "\xE5\x8A\xA0\xE8\xBD\xBD"},  // three-byte letters stay
        {"a\xFF" "b", "a" + r + "b"},
        {"\xC3", r},                                              // cut short
        {"\xC0\xAF", r + r},                                      // overlong
        {"\xED\xA0\x80", r + r + r},                              // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},                      // past U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
        EXPECT_TRUE(IsValidUtf8(ValidUtf8(c.in)));
    }
    // Cutting never splits a letter.
    EXPECT_EQ(Abbreviate("ab\xC3\xBC" "cd", 3), "ab...");
    ScopedLogCapture log;
    // The logger repairs the text itself; callers may pass raw bytes.
    LogError("bad \xFF byte");
    ASSERT_EQ(log->records.size(), 1u);
    EXPECT_EQ(log->records[0].text, "bad " + r + " byte");
}

TEST(ReaderLimits, ProblemListsNameTheFirstTwentyAndCountTheRest) {
    std::vector<std::string> problems;
    // 25 entries against a list limit of 20: p1 to p20 are named and the remaining five are only
    // counted.
    for (int i = 1; i <= 25; ++i) problems.push_back("p" + std::to_string(i));
    const std::string all = JoinProblems(problems);
    EXPECT_NE(all.find("p20; and 5 more"), std::string::npos) << all;
    EXPECT_EQ(all.find("p21"), std::string::npos) << all;
    // Below the limit there is no tail, just the entries joined by "; ".
    problems.resize(2);
    EXPECT_EQ(JoinProblems(problems), "p1; p2");
}

TEST(ReaderLimits, NumbersAreFiniteAndDecimal) {
    const char* good[] = {"0", "-3", "1.5", "2e2", "1e-50", "+4"};
    // The whole text has to be one number, so "3 " and "1.5.5" fail on what follows it. "1e999" is
    // well formed but overflows a double, and the words for infinity and NaN are refused as not
    // finite.
    const char* bad[] = {"", "inf", "-inf", "nan", "0x10", "1e999", "-1e400", "1.5.5", "3 ", "1,5"};
    double v = 0;
    for (const char* g : good) EXPECT_TRUE(ParseFiniteNumber(g, v)) << g;
    for (const char* b : bad) EXPECT_FALSE(ParseFiniteNumber(b, v)) << b;
}

class FileReading : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test runs going on at the same time apart. A folder left by an
        // earlier process with the same id is removed first.
        dir = fs::temp_directory_path() / ("td_read_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(FileReading, PipesFoldersAndOversizedFilesAreRefusedWithTheReason) {
    const fs::path pipe = dir / "pipe.json";
    // Opening a pipe for reading normally waits for a writer, and there is none here. A reader
    // that did not guard against this would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(dir / "folder.json");
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before it is read.
    std::ofstream(dir / "big.txt") << std::string(2000, 'x');
    std::ofstream(dir / "ok.txt") << "fine";
    std::string text, why;
    EXPECT_FALSE(AssetDatabase::ReadFile(pipe.string(), text, &why));  // returns at once
    EXPECT_EQ(why, "is not a regular file");
    EXPECT_FALSE(AssetDatabase::ReadFile((dir / "folder.json").string(), text, &why));
    EXPECT_EQ(why, "is a folder, not a file");
    EXPECT_FALSE(AssetDatabase::ReadFile((dir / "big.txt").string(), text, &why, 1000));
    EXPECT_NE(why.find("larger than the limit of 1000 bytes"), std::string::npos);
    // The limit is inclusive: 2000 bytes pass a limit of 2000.
    EXPECT_TRUE(AssetDatabase::ReadFile((dir / "big.txt").string(), text, &why, 2000));
    EXPECT_EQ(text.size(), 2000u);
    EXPECT_FALSE(AssetDatabase::ReadFile((dir / "absent").string(), text, &why));
    // Both the reason and the limit may be left out.
    EXPECT_TRUE(AssetDatabase::ReadFile((dir / "ok.txt").string(), text));
    EXPECT_EQ(text, "fine");
}

TEST_F(FileReading, AFolderUnderAnAssetsNameIsAnErrorNotReplacedByTheNextRoot) {
    // Puts a folder where the overlay would hold the file for "Texts/hello". The overlay is
    // consulted before the root, and finding the wrong kind of thing there must end the search, or
    // a broken overlay would go unnoticed behind the packaged text.
    fs::create_directories(dir / "over/Texts/hello.txt");
    AssetDatabase::SetRoot(TD_TEST_FIXTURES "/core/root");
    AssetDatabase::ClearOverlays();
    AssetDatabase::AddOverlay((dir / "over").string());
    ScopedLogCapture log;
    EXPECT_EQ(AssetDatabase::Load("Texts/hello"), nullptr) << "the packaged root's file does not stand in";
    EXPECT_TRUE(log->Contains("is a folder")) << AssetDatabase::ImportError("Texts/hello");
    // The database is shared through static calls, and TearDown is about to delete this folder, so
    // the overlay must not stay registered.
    AssetDatabase::ClearOverlays();
}

TEST(TemplateInclusion, ACycleIsRefusedAndATemplateUsedTwiceIsNot) {
    World world;
    AssetDatabase::SetRoot(TD_TEST_FIXTURES "/core/cycle");
    AssetDatabase::ClearOverlays();
    ScopedLogCapture log;
    EXPECT_EQ(AssetDatabase::Load<TemplateAsset>("Prefab/A"), nullptr);
    EXPECT_TRUE(log->Contains("the template includes itself"));
    // The error kept for A also names B, so the loop can be followed through the templates that
    // take part in it.
    EXPECT_NE(AssetDatabase::ImportError("Prefab/A").find("Prefab/B"), std::string::npos)
        << AssetDatabase::ImportError("Prefab/A");
    auto twice = AssetDatabase::Load<TemplateAsset>("Prefab/Twice");
    ASSERT_TRUE(twice && twice->root());
    // Both uses are there. The guard must look at the templates currently being included, not at
    // those met before, or the second use would be taken for a cycle.
    EXPECT_EQ(twice->root()->children().size(), 2u);
    EXPECT_EQ(AssetDatabase::ImportError("Prefab/Twice"), "");
}

TEST(TemplateInclusion, ObjectCountAndDepthAreLimitedPerFile) {
    World world;
    // Takes a text through the same two steps as a file: parse, then build. Either may throw
    // SceneError.
    auto build = [&](const std::string& text) {
        return BuildTemplate(world, ParseJsonText(text, "t.prefab"), "t.prefab");
    };
    std::string wide = "{\"root\":{\"name\":\"R\",\"children\":[";
    // Makes as many children as a whole file may hold objects, so the root on top goes one over.
    for (size_t i = 0; i < kMaxObjectsPerFile; ++i) wide += std::string(i ? "," : "") + "{\"name\":\"c\"}";
    EXPECT_THROW(build(wide + "]}}"), SceneError) << "the root and 5000 children are one too many";
    std::string deep = "{\"root\":";
    // Nests kMaxObjectDepth + 1 objects, the root being the first, and the leaf adds one more
    // level. The second loop closes them in equal number so that the JSON stays well formed.
    for (int i = 0; i <= kMaxObjectDepth; ++i) deep += "{\"name\":\"d\",\"children\":[";
    deep += "{\"name\":\"leaf\"}";
    for (int i = 0; i <= kMaxObjectDepth; ++i) deep += "]}";
    EXPECT_THROW(build(deep + "}"), SceneError);
    // The counterpart: a small template of the same shape builds, so the throws above come from
    // size and not from the form of the text.
    EXPECT_TRUE(build("{\"root\":{\"name\":\"R\",\"children\":[{\"name\":\"c\"}]}}"));
}

}  // namespace
}  // namespace td
