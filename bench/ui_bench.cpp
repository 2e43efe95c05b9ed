// UI benchmarks: a home screen of 40 elements (30 images, 10 texts) on the reference phone. Goals: laid
// out, hit-tested and batched in under 0.05 ms of CPU a frame when nothing changed and under
// 0.2 ms when every text changes; the "draw_calls" counter records what drawing it costs.
// Text comes from a stand-in source (one quad a character), so the text engine's shaping is not
// in these figures; its atlas build has its own benchmark.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/app/window_backend.h"
#include "engine/assets/asset_database.h"
#include "engine/core/platform_info.h"
#include "engine/core/world.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/ui/layout_file.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_install.h"
#include "engine/ui/ui_system.h"

namespace td::ui {
namespace {

// Lays text out by arithmetic alone: each byte gets a quad 0.6 of the font size wide, all on one
// line, with no wrapping and no use of the box height. Bytes are counted, not characters, so a
// multi-byte UTF-8 character would give several quads; the texts in this benchmark are plain
// ASCII.
class QuadPerChar : public TextSource {
  public:
    TextLayout Layout(std::string_view utf8, const TextStyle& style, glm::vec2 box) override {
        TextLayout l;
        l.fontSize = style.fontSize;
        float w = style.fontSize * 0.6f;
        // Centres the line, but keeps it at the left edge when it is wider than the box. Five
        // characters at size 44 take 5 * 26.4 = 132, so in a box 140 wide they start at x = 4.
        float x = std::max(0.f, (box.x - w * float(utf8.size())) * 0.5f);
        for (size_t i = 0; i < utf8.size(); ++i)
            l.quads.push_back({{x + w * float(i), 0}, {x + w * float(i + 1), style.fontSize}, {0, 0}, {0.1f, 0.1f}});
        l.lines = 1;
        return l;
    }
    const uint8_t* AtlasPixels() const override { return m_px; }
    int AtlasWidth() const override { return 2; }
    int AtlasHeight() const override { return 2; }
    // Constant because the pixels never change after construction.
    uint64_t AtlasGeneration() const override { return 1; }
    float SpreadPixels() const override { return 8; }
    float EmPixels() const override { return 48; }

  private:
    // One byte for each texel of the 2 by 2 atlas; AtlasWidth, AtlasHeight and this array have to
    // change together.
    uint8_t m_px[4] = {255, 255, 255, 255};
};

// The static initialiser writes the images on the first call only, so later Homes in the same
// process pay nothing for it. The process id in the folder name keeps runs side by side from
// sharing files.
std::string SpriteDir() {
    static std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("td_ui_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(d / "UI");
        std::vector<uint8_t> px(128 * 128 * 4, 200);
        // These are the names that kHome uses after "UI/"; a new sprite in the layout needs an
        // entry here too.
        for (const char* name : {"panel", "button", "coin", "gear", "bar", "icon"})
            WritePNG((d / "UI" / (std::string(name) + ".png")).string(), 128, 128, px.data(), nullptr);
        return d.string();
    }();
    return dir;
}

// The home screen: top bar (coins, level, gear), the play button, the start-number upgrade
// panel with its three buttons, the skin bar, the shop button and a few decorations.
const char* kHome = R"(object Canvas
  canvas
  object TopBar
    rect top-stretch size=0,140
    image sprite=UI/panel sliced
    object Coins
      rect anchor=left size=240,90 pos=30,0
      image sprite=UI/panel sliced
      object Icon
        rect anchor=left size=70,70 pos=10,0
        image sprite=UI/coin
      object Value
        rect stretch offsets=90,0,10,0
        text "12345" size=44
    object Level
      rect center size=300,90
      text "Level 12" size=48 outline=#000000,2
    object Gear
      rect anchor=right size=90,90 pos=-30,0
      image sprite=UI/gear
      button
  object Play
    rect center size=360,140 pos=0,-150
    image sprite=UI/button sliced
    button
    object Label
      rect stretch
      text "Tap to play" size=52 shadow=#00000080,2,-3
  object Upgrade
    rect anchor=bottom size=700,260 pos=0,180
    image sprite=UI/panel sliced
    object Title
      rect top-stretch size=0,60
      text "Start number" size=36
    object Number
      rect center size=200,80
      text "7" size=64
    object Coin
      rect anchor=bottom-left size=200,90 pos=30,20
      image sprite=UI/button sliced
      button
      object Icon
        rect anchor=left size=50,50 pos=10,0
        image sprite=UI/coin
      object Price
        rect stretch offsets=60,0,0,0
        text "250" size=36
    object Video
      rect anchor=bottom size=200,90 pos=0,20
      image sprite=UI/button sliced
      button
      object Icon
        rect anchor=left size=50,50 pos=10,0
        image sprite=UI/icon
      object Label
        rect stretch offsets=60,0,0,0
        text "Free" size=36
    object Max
      rect anchor=bottom-right size=200,90 pos=-30,20
      image sprite=UI/button sliced
      button disabled
  object SkinBar
    rect anchor=top size=500,50 pos=0,-200
    image sprite=UI/bar sliced
    object Fill
      rect stretch offsets=6,6,6,6
      image sprite=UI/bar fill=horizontal amount=0.66
    object Label
      rect stretch
      text "Skin 2/3" size=30
  object Shop
    rect anchor=right size=120,120 pos=-20,0
    image sprite=UI/icon
    button
  object Deco1
    rect anchor=left size=80,80 pos=20,200
    image sprite=UI/icon
  object Deco2
    rect anchor=left size=80,80 pos=20,300
    image sprite=UI/icon
  object Deco3
    rect anchor=right size=80,80 pos=-20,200
    image sprite=UI/icon
  object Deco4
    rect anchor=right size=80,80 pos=-20,300
    image sprite=UI/coin
  object Deco5
    rect anchor=left size=80,80 pos=20,-200
    image sprite=UI/coin
  object Ribbon
    rect anchor=top size=600,80 pos=0,-280
    image sprite=UI/panel sliced
    object Text
      rect stretch
      text "New skin soon!" size=32
  object Star0
    rect anchor=bottom-left size=40,40 pos=20,560
    image sprite=UI/coin
  object Star1
    rect anchor=bottom-left size=40,40 pos=90,560
    image sprite=UI/coin
  object Star2
    rect anchor=bottom-left size=40,40 pos=160,560
    image sprite=UI/coin
  object Star3
    rect anchor=bottom-left size=40,40 pos=230,560
    image sprite=UI/coin
  object Star4
    rect anchor=bottom-left size=40,40 pos=300,560
    image sprite=UI/coin
  object Star5
    rect anchor=bottom-left size=40,40 pos=370,560
    image sprite=UI/coin
  object Star6
    rect anchor=bottom-left size=40,40 pos=440,560
    image sprite=UI/coin
  object Star7
    rect anchor=bottom-left size=40,40 pos=510,560
    image sprite=UI/coin
  object Star8
    rect anchor=bottom-left size=40,40 pos=580,560
    image sprite=UI/coin
  object Star9
    rect anchor=bottom-left size=40,40 pos=650,560
    image sprite=UI/coin
  object Hint
    rect anchor=bottom size=600,50 pos=0,460
    text "Drag to steer" size=30
)";

// Fixture that builds the home screen in a world of its own. The overlays, sprite cache, screen
// size and text source it sets are global, so only one Home should be alive at a time.
struct Home {
    World world;
    GameObject* root = nullptr;
    // Borrowed from the components in the world; valid only while those objects exist.
    std::vector<Text*> texts;
    Home() {
        InstallUiModule();
        // Everything global is put in place before the tree is built, so that the layout finds
        // this run's sprites, screen size and text source and not what an earlier benchmark left
        // behind.
        AssetDatabase::ClearOverlays();
        AssetDatabase::AddOverlay(SpriteDir());
        Sprites::ClearCache();
        Screen::SetSize(750, 1334);
        TextSource::Set(std::make_shared<QuadPerChar>());
        root = world.Instantiate(BuildLayout(world, kHome, "home.ui"));
        root->GetComponentsInChildren<Text>(texts);
    }
    // The body runs before the members are destroyed, so the world is still alive while the text
    // source and overlays are taken away.
    ~Home() {
        TextSource::Set(nullptr);
        AssetDatabase::ClearOverlays();
    }
    UiSystem& ui() { return UiSystem::Of(world); }
    // One frame's UI work: layout, a hit test, the batched mesh.
    size_t Frame() {
        ui().Refresh(true);
        // The middle of the Play button when one canvas unit is one pixel: x = 750 / 2 = 375, y =
        // 1334 / 2 - 150 = 517. The point has to follow if the button or the screen size changes.
        auto hit = ui().HitTest({375, 517});
        benchmark::DoNotOptimize(hit);
        // The index count is returned so that callers have a result to hand to DoNotOptimize,
        // which keeps the work from being optimised away.
        return ui().BuildMesh().indices().size();
    }
};

void BM_UiHomeFrameUnchanged(benchmark::State& state) {
    Home home;
    // One frame outside the timed loop takes the first-time work, so the loop measures only
    // repeated frames.
    home.Frame();
    for (auto _ : state) benchmark::DoNotOptimize(home.Frame());
    // Read once after the loop, so the counters describe the last frame and cost no measured time.
    state.counters["elements"] = double(home.ui().items().size());
    state.counters["texts"] = double(home.texts.size());
    state.counters["draw_calls"] = double(home.ui().lastDrawCalls());
}
// Reported in microseconds, so the 0.05 ms goal reads as 50.
BENCHMARK(BM_UiHomeFrameUnchanged)->Unit(benchmark::kMicrosecond);

void BM_UiHomeFrameEveryTextChanges(benchmark::State& state) {
    Home home;
    home.Frame();
    int n = 0;
    for (auto _ : state) {
        ++n;
        // The string alternates so that every text differs from the frame before; writing one
        // value each time would change nothing after the first pass. The first pass writes
        // "12346", which no text in the layout starts with. With ten texts the frames alternate
        // between 50 and 80 quads.
        for (Text* t : home.texts) t->text = (n & 1) ? "12346" : "Level 13";
        benchmark::DoNotOptimize(home.Frame());
    }
    state.counters["draw_calls"] = double(home.ui().lastDrawCalls());
}
BENCHMARK(BM_UiHomeFrameEveryTextChanges)->Unit(benchmark::kMicrosecond);

// Measures a whole world tick plus drawing and reading back the frame, unlike the two benchmarks
// above, which call Home::Frame directly.
void BM_UiHomeDrawOffscreen(benchmark::State& state) {
    WindowBackend backend;
    std::string error;
    // Opened before Home is built, so a machine without offscreen GL reports the benchmark as
    // skipped and leaves the global setup untouched. The size matches the one Home gives to
    // Screen.
    if (!backend.OpenOffscreen(750, 1334, &error)) {
        state.SkipWithError(("no offscreen GL: " + error).c_str());
        return;
    }
    Home home;
    backend.AttachWorld(home.world);
    for (auto _ : state) {
        // A fixed step, so the simulated time per frame does not depend on how fast the machine
        // runs.
        home.world.Tick(1.f / 60);
        std::vector<uint8_t> px;
        glm::ivec2 size;
        backend.ReadFrame(px, size);  // waits for the frame to be drawn
    }
    state.counters["draw_calls"] = double(home.ui().lastDrawCalls());
    // Closed while the attached world still exists; home is destroyed after this, and backend
    // last.
    backend.Close();
}
BENCHMARK(BM_UiHomeDrawOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace td::ui
