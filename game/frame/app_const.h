// The game's fixed strings: the configuration folder, sound asset names, view names and the
// keys of the hub's manager registry.
#pragma once

namespace td {

// Holds fixed names shared between modules, so that code refers to one constant instead of
// repeating the literal. The hub creates its managers and looks them up again by the manager keys,
// and passes GameView to the opener of the game screen. These are plain compile-time C strings;
// nothing here loads or checks what they name.
struct AppConst {
    // Both paths end in a slash, so a name can be appended directly.
    static constexpr const char* ConfigPath = "ConfigJson/";
    static constexpr const char* SoundPath = "Sound/";

    static constexpr const char* bgmMusic = "bgm";
    static constexpr const char* winSound = "win";
    static constexpr const char* screechSound = "screech";
    static constexpr const char* springSound = "spring";
    static constexpr const char* wolfSound = "wolf";
    static constexpr const char* beeSound = "bee";
    static constexpr const char* ballonSound = "ballon";
    static constexpr const char* gasSound = "gas";
    static constexpr const char* boomSound = "boom";
    static constexpr const char* axeSound = "axe";
    static constexpr const char* shotSound = "shot";
    static constexpr const char* boomerangSound = "boomerang";
    static constexpr const char* windSound = "wind";

    static constexpr const char* LoadingView = "LoadingView";
    static constexpr const char* MainView = "MainView";
    static constexpr const char* GameView = "GameView";
    static constexpr const char* GameStartView = "GameStartView";

    // These keys must match the strings given to AddManager exactly; under another spelling the
    // hub finds no factory and the typed getter returns nullptr.
    static constexpr const char* TimerManager = "TimerManager";
    static constexpr const char* UIManager = "UIManager";
    static constexpr const char* AudioManager = "AudioManager";
    static constexpr const char* AssetsManager = "AssetsManager";
    static constexpr const char* ConfigManager = "ConfigManager";
};

}  // namespace td
