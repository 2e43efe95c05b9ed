// UiRootAccess: how the frame reaches the game's UI root without depending on the UI module,
// which sits above it. The hub's host (Main) keeps the root alive across scene loads, the
// start-up task hides its splash and the state dump lists the views on its canvas; the UI
// module fills these hooks when it is installed. Until then there is no UI root.
#pragma once

namespace td {

class GameObject;

struct UiRootAccess {
    GameObject* (*root)() = nullptr;    // the live UI root's object, or nullptr
    GameObject* (*splash)() = nullptr;  // its splash image, or nullptr

    static UiRootAccess& Hooks();
    static GameObject* Root() { return Hooks().root ? Hooks().root() : nullptr; }
    static GameObject* Splash() { return Hooks().splash ? Hooks().splash() : nullptr; }
};

}  // namespace td
