// Every reader of outside data against damaged copies of the files it is made for: a bounded loop
// of random mutations (bit flips, inserted tokens and bytes, cut, doubled and deeply nested
// stretches) on a fixed seed, so a failure is the same on every run. A reader may accept a
// mutated file or refuse it with its documented error; a crash, a sanitizer report or any other
// exception fails the test. The inputs that once crashed or fooled the game are kept under
// tests/fixtures/fuzz/<reader>/ and read first: those named "ok_..." must be accepted, the
// others refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "app/game_modules.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "tools/fuzz/readers.h"

namespace fs = std::filesystem;

namespace td::test {
namespace {

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Random damage on a fixed seed. The tokens are the ones the readers have tripped over: nesting,
// quotes and escapes, a NUL and bytes that are not UTF-8, numbers past every range, line ends.
class Mutator {
  public:
    explicit Mutator(uint32_t seed) : m_rng(seed) {}

    std::string Mutate(std::string s) {
        const int steps = 1 + int(Below(4));
        for (int i = 0; i < steps; ++i) Step(s);
        return s;
    }

  private:
    size_t Below(size_t n) { return n == 0 ? 0 : size_t(m_rng() % n); }

    void Step(std::string& s) {
        static const char* const kTokens[] = {"[", "{", "]", "}", "\"", "\\", ",", ":", "\\u0000", "\\ud800",
                                              "null", "true", "-", "1e999", "-1e39", "1e-50", "2147483648",
                                              "-2147483649", "nan", "inf", "0x10", "\r", "\r\n", "\n", "#", "=",
                                              "?", "x?", "/0", "children", "template", "components", "name"};
        const size_t at = Below(s.size() + 1);
        switch (Below(8)) {
            case 0:  // flip a bit
                if (!s.empty()) s[Below(s.size())] ^= char(1 << Below(8));
                break;
            case 1:  // a token
                s.insert(at, kTokens[Below(std::size(kTokens))]);
                break;
            case 2: {  // an odd byte
                static const char kBytes[] = {'\0', '\xff', '\xc3', '\xe2', '\xed', '\xf4', '\x80', '\x7f'};
                s.insert(s.begin() + std::ptrdiff_t(at), kBytes[Below(sizeof kBytes)]);
                break;
            }
            case 3:  // cut a stretch
                s.erase(at, Below(32));
                break;
            case 4: {  // double a stretch
                std::string piece = s.substr(at, Below(256));
                s.insert(at, piece);
                break;
            }
            case 5:  // cut off the end
                s.resize(at);
                break;
            case 6: {  // deep nesting
                const size_t n = 1 + Below(600);
                const bool object = Below(2) == 0;
                s.insert(at, object ? Repeat("{\"a\":", n) : std::string(n, '['));
                break;
            }
            default:  // a random byte
                if (!s.empty()) s[Below(s.size())] = char(m_rng());
                break;
        }
    }

    static std::string Repeat(const std::string& piece, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += piece;
        return out;
    }

    std::mt19937 m_rng;
};

struct Reader {
    const char* name;                          // also the fixture folder's name
    std::vector<std::string> seeds;            // files the reader is made for
    std::function<bool(std::string_view)> read;
    int mutations;                             // kept small: the loop runs in the sanitizer suite
};

std::vector<std::string> Files(const fs::path& dir, const std::string& ext, size_t every = 1) {
    std::vector<fs::path> found;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ext) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (size_t i = 0; i < found.size(); i += every) out.push_back(ReadBytes(found[i]));
    return out;
}

std::string EventStoreBytes() {
    const fs::path profile = fs::temp_directory_path() / ("td_fuzz_seed_" + std::to_string(getpid()));
    fs::remove_all(profile);
    {
        EventStore store;
        store.Open(EventStore::FileIn(profile.string()));
        for (int i = 0; i < 5; ++i) {
            EventRecord e;
            e.kind = i % 2 ? "ad" : "progression";
            e.name = i % 2 ? "Show" : "Start";
            e.text1 = "interstitial";
            e.score = i;
            store.Append(e);
        }
        store.Close();
    }
    std::string bytes = ReadBytes(EventStore::FileIn(profile.string()));
    fs::remove_all(profile);
    return bytes;
}

class ReaderFuzz : public ::testing::Test {
  protected:
    void SetUp() override {
        // The packaged scenes name components of every module, and the start-up scene is built
        // from UI layout files.
        InstallGameModules();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        AssetDatabase::ClearOverlays();
        logging::SetMinLevel(LogLevel::Error);
    }
    void TearDown() override { logging::SetMinLevel(LogLevel::Info); }
    // A capture keeps the refusals off the console.
    ScopedLogCapture quiet;
};

TEST_F(ReaderFuzz, EveryReaderSurvivesDamagedCopiesOfItsFiles) {
    const fs::path assets = TD_SOURCE_ASSET_ROOT;
    using fuzz::JsonKind;
    auto json = [](JsonKind k) { return [k](std::string_view b) { return fuzz::JsonAsset(k, b); }; };
    const std::vector<Reader> readers = {
        {"template", Files(assets / "Bundles", ".prefab", 3), json(JsonKind::Template), 600},
        {"scene", Files(assets / "Scenes", ".scene"), json(JsonKind::Scene), 100},
        {"settings", {ReadBytes(assets / "Project.asset")}, json(JsonKind::Settings), 400},
        {"material", Files(assets / "Bundles", ".mat", 4), json(JsonKind::Material), 400},
        {"mesh", Files(assets, ".mesh"), json(JsonKind::Mesh), 300},
        {"controller", Files(assets / "Bundles", ".controller", 4), json(JsonKind::Controller), 400},
        {"clip", Files(assets, ".anim"), json(JsonKind::Clip), 400},
        {"road", Files(assets / "Bundles/Prefab", ".road", 7), fuzz::Road, 1500},
        {"table", Files(assets / "ConfigJson", ".json"), fuzz::Table, 600},
        {"progress_record", {"{\"curPreId\":0,\"curNumberLv\":1,\"_showLv\":1,\"money\":0,\"level\":1}"},
         fuzz::ProgressRecord, 800},
        {"app_record", {AppData().ToJson()}, fuzz::AppRecord, 800},
        {"sound", {ReadBytes(assets / "Sound/button.wav")}, fuzz::Sound, 1000},
        {"script", {"# a run\n0.5 network online\n1 network offline\n2.5 ad rewarded complete\n3 ad policy nofill,init=2\n"},
         fuzz::Script, 1000},
        {"event_rows", {EventStoreBytes()}, fuzz::EventRows, 150},
    };
    const fs::path fixtures = fs::path(TD_TEST_FIXTURES) / "fuzz";
    Mutator mutator(20240611);
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(r.seeds.empty());
        // The packaged files themselves are read as they are.
        for (const std::string& seed : r.seeds) EXPECT_TRUE(r.read(seed)) << "a packaged " << r.name << " is refused";
        if (fs::is_directory(fixtures / r.name))
            for (auto& e : fs::directory_iterator(fixtures / r.name)) {
                // "ok_..." files must be read; the others refused, as documented.
                const bool ok = e.path().filename().string().rfind("ok_", 0) == 0;
                EXPECT_EQ(r.read(ReadBytes(e.path())), ok) << e.path();
            }
        for (int i = 0; i < r.mutations; ++i) {
            const std::string& seed = r.seeds[size_t(i) % r.seeds.size()];
            const std::string input = mutator.Mutate(seed);
            SCOPED_TRACE("mutation " + std::to_string(i));
            r.read(input);
        }
    }
}

}  // namespace
}  // namespace td::test
