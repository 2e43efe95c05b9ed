// `tallydash render-icons`: nine skin icons rendered from the skin materials, each mostly the
// colour of its own skin (also after a skin is recoloured), on a transparent background, with no
// icon for the "every skin earned" index 9; a broken skin material stops it before anything is
// written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/game_host.h"
#include "engine/assets/asset_database.h"
#include "engine/render/install.h"
#include "engine/render/image.h"
#include "engine/render/render_assets.h"
#include "support/run_tallydash.h"

namespace fs = std::filesystem;

namespace td {
namespace {
using test::CmdResult;
using test::Tallydash;



using Rgb = std::array<float, 3>;

// Euclidean distance over the three channels, on the 0..255 scale used by both the icons and
// SkinColours. The two recoloured skins, (214,40,40) and (139,69,19), differ by 75, 29 and 21,
// which gives about 83.
float Distance(const Rgb& a, const Rgb& b) {
    float s = 0;
    for (int c = 0; c < 3; ++c) s += (a[c] - b[c]) * (a[c] - b[c]);
    return std::sqrt(s);
}

// The mean colour of the most common colour among the fully opaque pixels (16 levels a channel).
Rgb DominantColour(const Image& img) {
    // Each bin holds a pixel count and the channel sums. A new key starts with both at zero,
    // because operator[] value-initialises the entry.
    std::map<int, std::pair<int, Rgb>> bins;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        // Partly transparent pixels are left out, since they would pull the result away from the
        // skin's own colour.
        if (img.rgba[i + 3] != 255) continue;
        // The top four bits of each channel form a 12-bit key. For (214,40,40) they are 13, 2 and
        // 2, so the key is 13*256 + 2*16 + 2 = 3362, and close shades share a bin.
        int key = (img.rgba[i] >> 4) << 8 | (img.rgba[i + 1] >> 4) << 4 | (img.rgba[i + 2] >> 4);
        auto& [count, sum] = bins[key];
        ++count;
        for (int c = 0; c < 3; ++c) sum[c] += img.rgba[i + c];
    }
    std::pair<int, Rgb> best{0, {0, 0, 0}};
    // The map is walked in ascending key order and only a larger count replaces the best, so a tie
    // stays with the lowest key.
    for (auto& [key, bin] : bins)
        if (bin.first > best.first) best = bin;
    Rgb mean{0, 0, 0};
    // With no opaque pixel the count is 0 and the result is black, which avoids a division by
    // zero.
    for (int c = 0; c < 3; ++c) mean[c] = best.first ? best.second[c] / float(best.first) : 0;
    return mean;
}

class RenderIcons : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests running at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("td_icons_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Overlays and cached materials are reached through static calls, so what SkinColours sets
        // up would otherwise carry over into the next test of this process.
        fs::remove_all(dir);
        AssetDatabase::ClearOverlays();
        RenderAssets::ClearCache();
    }
    // Writes the material at the same relative path that SkinColours asks for, so the overlay's
    // file can stand in for the packaged one.
    void Material(const fs::path& overlay, int id, const std::string& text) {
        fs::create_directories(overlay / "Bundles/Caizhi");
        std::ofstream(overlay / "Bundles/Caizhi" / (std::to_string(id) + ".mat")) << text;
    }
    // The colours of the nine skins as the game reads them, 0..255.
    static std::array<Rgb, 9> SkinColours(const std::string& overlay) {
        InstallRenderComponents();  // the material kind
        AssetDatabase::SetRoot(AssetDatabase::FindDefaultRoot(fs::path(TD_TALLYDASH_EXE).parent_path().string()));
        // Runs once per overlay in the same process. The old overlay has to go before the new one
        // is added, and the cache must be emptied so that materials loaded for the previous pass
        // are not returned again.
        AssetDatabase::ClearOverlays();
        if (!overlay.empty()) AssetDatabase::AddOverlay(overlay);
        RenderAssets::ClearCache();
        std::array<Rgb, 9> out{};
        for (int id = 0; id < 9; ++id) {
            auto m = RenderAssets::FindMaterial("Bundles/Caizhi/" + std::to_string(id));
            // A non-fatal check, because ASSERT cannot be used in a function that returns a value.
            // A missing skin stays black in the result.
            EXPECT_TRUE(m) << "skin " << id;
            if (m)
                for (int c = 0; c < 3; ++c) out[id][c] = m->color[c] * 255;
        }
        return out;
    }
    fs::path dir;
};

TEST_F(RenderIcons, NineIconsEachInItsOwnSkinColourOnATransparentSquare) {
    // The packaged skins, and the same with two skins recoloured (red and brown, unlike any
    // packaged skin): the icons follow the materials, not a table of colours.
    fs::path recoloured = dir / "recoloured";
    Material(recoloured, 0, R"({"color": "#D62828"})");
    Material(recoloured, 6, R"({"color": "#8B4513"})");
    // The empty string stands for the packaged skins and adds no --assets option.
    for (const std::string& overlay : {std::string(), recoloured.string()}) {
        SCOPED_TRACE(overlay.empty() ? "packaged skins" : "two skins recoloured");
        fs::path out = dir / (overlay.empty() ? "packaged" : "recoloured_out");
        CmdResult r = Tallydash("render-icons --size 64 --out " + out.string() +
                                (overlay.empty() ? "" : " --assets " + overlay));
        // Only exit code 1 together with this message counts as a machine that cannot render;
        // other failures reach the assertion below.
        if (r.code == 1 && r.out.find("offscreen GL context") != std::string::npos)
            GTEST_SKIP() << "no offscreen GL context: " << r.out;
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_FALSE(fs::exists(out / "9.png")) << "index 9 means every skin is earned: no icon";

        std::array<Rgb, 9> skins = SkinColours(overlay);
        for (int id = 0; id < 9; ++id) {
            std::string error;
            auto img = Image::Load((out / (std::to_string(id) + ".png")).string(), &error);
            ASSERT_TRUE(img) << "icon " << id << ": " << error;
            EXPECT_EQ(img->width, 64);
            EXPECT_EQ(img->height, 64);
            // Byte 3 is the alpha of the first pixel and the last byte is the alpha of the last
            // one, so two opposite corners are checked.
            EXPECT_EQ(img->rgba[3], 0) << "icon " << id << ": the corner shows the background";
            EXPECT_EQ(img->rgba[img->rgba.size() - 1], 0) << "icon " << id;
            int opaque = 0;
            for (size_t i = 3; i < img->rgba.size(); i += 4) opaque += img->rgba[i] == 255;
            // 64 * 64 / 5 is 819 in integer arithmetic, so at least 820 pixels must be fully
            // opaque.
            EXPECT_GT(opaque, 64 * 64 / 5) << "icon " << id << " is nearly empty";

            Rgb dominant = DominantColour(*img);
            // This bounds the absolute error; the loop below also requires the icon's own skin to
            // be strictly the nearest of the nine.
            EXPECT_LT(Distance(dominant, skins[id]), 48)
                << "icon " << id << ": dominant " << dominant[0] << "," << dominant[1] << "," << dominant[2];
            for (int other = 0; other < 9; ++other) {
                if (other == id) continue;
                EXPECT_LT(Distance(dominant, skins[id]), Distance(dominant, skins[other]))
                    << "icon " << id << " looks more like skin " << other;
            }
        }
    }
}

TEST_F(RenderIcons, ABrokenSkinMaterialStopsBeforeAnyIconIsWritten) {
    struct Case {
        const char* what;
        const char* text;
    };
    // The first text does not parse at all. The second is valid JSON whose key is spelt "colour",
    // not "color", so it must be refused for its content.
    const Case cases[] = {{"cut-off JSON", "{\"color\": "}, {"unknown key", R"({"colour": "#FF0000"})"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path overlay = dir / ("broken_" + std::to_string(&c - cases));
        Material(overlay, 3, c.text);
        fs::path out = dir / "out";
        CmdResult r = Tallydash("render-icons --size 32 --out " + out.string() + " --assets " + overlay.string());
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find("skin 3"), std::string::npos) << r.out;
        // Skin 3 is the broken one, so icon 0 would already exist if icons were written as each
        // material was read. Both cases share the output folder.
        EXPECT_FALSE(fs::exists(out / "0.png")) << "nothing half-done is left behind";
    }
}

}  // namespace
}  // namespace td
