// UI text benchmarks: the glyph atlas built for the strings of the Language table (every
// language at once, and one language on its first use), FreeType's own SDF renderer for
// comparison, and laying out the ten texts of a screen. Goal: the whole atlas in under 50 ms.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/ui/text/font_asset.h"
#include "engine/ui/text/glyph_atlas.h"
#include "engine/ui/text/text_layout.h"

namespace td {
namespace {

const std::vector<std::string> kLanguages = {"zh", "zh_TW", "en", "de", "ko_KR", "tr", "ja", "pl",
                                             "fr", "it",    "es", "ar", "pt",    "iw", "ru"};

// Every string of the table by language, and the fonts' bytes, read once.
struct TextData {
    std::map<std::string, std::vector<std::string>> strings;
    std::vector<ui::FontSource> fonts;
    TextData() {
        std::ifstream in(std::string(TD_SOURCE_ASSET_ROOT) + "/ConfigJson/Language.json");
        nlohmann::json table = nlohmann::json::parse(in);
        for (const auto& record : table)
            for (const auto& lang : kLanguages)
                if (record.contains(lang)) strings[lang].push_back(record[lang].get<std::string>());
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        ui::InstallFontAssets();
        for (const auto& path : ui::DefaultFontChain())
            if (auto font = AssetDatabase::Load<ui::FontAsset>(path)) fonts.push_back({path, font->bytes});
    }
    // A language's strings as one text, with the digits a format argument can bring.
    std::string All(const std::string& lang) const {
        std::string s = "0123456789";
        for (const auto& t : strings.at(lang)) s += "\n" + t;
        return s;
    }
};
const TextData& Data() {
    static TextData data;
    return data;
}

void BuildAtlas(benchmark::State& state, ui::SdfMethod method, const std::vector<std::string>& langs) {
    const TextData& data = Data();
    std::vector<std::string> texts;
    for (const auto& lang : langs) texts.push_back(data.All(lang));
    ui::GlyphAtlasOptions options;
    options.method = method;
    size_t glyphs = 0;
    int width = 0, height = 0;
    for (auto _ : state) {
        ui::GlyphAtlas atlas(data.fonts, options);
        for (const auto& t : texts) atlas.Prewarm(t);
        glyphs = atlas.GlyphCount();
        width = atlas.Width();
        height = atlas.Height();
        benchmark::DoNotOptimize(atlas.Pixels());
    }
    state.counters["glyphs"] = double(glyphs);
    state.counters["atlas_w"] = width;
    state.counters["atlas_h"] = height;
}

void BM_TextAtlasAllLanguages(benchmark::State& state) {
    BuildAtlas(state, ui::SdfMethod::DistanceTransform, kLanguages);
}
BENCHMARK(BM_TextAtlasAllLanguages)->Unit(benchmark::kMillisecond);

// FreeType's FT_RENDER_MODE_SDF for the same glyphs: the reason the atlas makes its own fields.
void BM_TextAtlasAllLanguagesFreeTypeSdf(benchmark::State& state) {
    BuildAtlas(state, ui::SdfMethod::FreeTypeSdf, kLanguages);
}
BENCHMARK(BM_TextAtlasAllLanguagesFreeTypeSdf)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TextAtlasFirstUseOfLanguage(benchmark::State& state) {
    const std::string& lang = kLanguages[size_t(state.range(0))];
    state.SetLabel(lang);
    BuildAtlas(state, ui::SdfMethod::DistanceTransform, {lang});
}
BENCHMARK(BM_TextAtlasFirstUseOfLanguage)->DenseRange(0, int(kLanguages.size()) - 1)->Unit(benchmark::kMillisecond);

// Ten texts of a screen in one language, glyphs already in the atlas: a frame where every
// text changed and is laid out again.
void BM_TextLayoutTenTexts(benchmark::State& state) {
    const TextData& data = Data();
    const std::string& lang = kLanguages[size_t(state.range(0))];
    state.SetLabel(lang);
    ui::GlyphAtlas atlas(data.fonts);
    atlas.Prewarm(data.All(lang));
    const auto& all = data.strings.at(lang);
    std::vector<std::string> texts(all.begin(), all.begin() + 10);
    ui::TextStyle style;
    style.bestFit = true;
    size_t quads = 0;
    for (auto _ : state) {
        quads = 0;
        for (const auto& t : texts) {
            ui::TextLayout layout = ui::LayoutText(atlas, t, style, {300, 90});
            quads += layout.quads.size();
            benchmark::DoNotOptimize(layout.quads.data());
        }
    }
    state.counters["quads"] = double(quads);
}
BENCHMARK(BM_TextLayoutTenTexts)->Arg(2)->Arg(11)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace td
