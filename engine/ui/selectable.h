// Controls: what a press on a UI element does.
//
// PointerHandler is implemented by components that want the raw events of presses on their
// object: down, up (wherever the pointer is let go), exit (the held pointer left the element),
// click (let go over the element it went down on). The UI system sends them to the first
// object, from the element pressed up towards its canvas, that has a handler; every handler on
// that object gets them.
//
// Selectable is a control with an interactable flag and three looks on its target graphic
// (normal, pressed, disabled: a tint, and optionally a sprite of its own for pressed and for
// disabled). Button runs its on-click actions; Toggle flips isOn and shows its graphic while on.
// A control that is not interactable shows the disabled look and does nothing when pressed.
//
// On-click actions are either code (AddListener) or declared in the layout file, where each
// names a verb and a target object: "show" and "hide" set the target active or inactive,
// "toggle" flips it, "call:Method" (or "call:Method:arg") calls the named method on the
// target's components (those that list it, as for animation events).
//
// Blocker is a full-screen modal catcher: while its object is active, every press beneath it
// in draw order stops at it (the panels above it still get theirs).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/gameobject.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace td::ui {

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
    virtual void OnPointerExit() {}
    virtual void OnPointerClick() {}
};

class Selectable : public Component, public PointerHandler {
    TD_COMPONENT(Selectable, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("interactable", &Selectable::interactable)("targetGraphic", &Selectable::targetGraphic)(
            "normalColor", &Selectable::normalColor)("pressedColor", &Selectable::pressedColor)(
            "disabledColor", &Selectable::disabledColor)("pressedSprite", &Selectable::pressedSprite)(
            "disabledSprite", &Selectable::disabledSprite);
    }

    bool interactable = true;
    Ref<Graphic> targetGraphic;  // null: the graphic on this object
    glm::vec4 normalColor{1};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::string pressedSprite, disabledSprite;

    void SetInteractable(bool on) {
        interactable = on;
        ApplyLook();
    }
    bool isPressed() const { return m_pressed; }
    Graphic* TargetGraphic() const;
    // Puts the look of the current state on the target graphic.
    void ApplyLook();

    void OnEnable() override { ApplyLook(); }
    void OnDisable() override;
    void OnPointerDown() override;
    void OnPointerUp() override;
    void OnPointerExit() override;

  protected:
    bool m_pressed = false;
    std::string m_normalSprite;
    bool m_haveNormalSprite = false;
};

class Button : public Selectable {
    TD_COMPONENT(Button, Selectable)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("onClickActions", &Button::onClickActions)("onClickTargets", &Button::onClickTargets);
    }
    std::vector<std::string> onClickActions;
    std::vector<Ref<GameObject>> onClickTargets;

    int AddListener(std::function<void()> fn);
    void RemoveListener(int id);
    void RemoveAllListeners() { m_listeners.clear(); }
    // Runs the declared actions, then the listeners; nothing when not interactable.
    void Click();
    void OnPointerClick() override { Click(); }

  private:
    std::vector<std::pair<int, std::function<void()>>> m_listeners;
    int m_nextId = 1;
};

class Toggle : public Selectable {
    TD_COMPONENT(Toggle, Selectable)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("isOn", &Toggle::isOn)("graphic", &Toggle::graphic);
    }
    bool isOn = true;
    Ref<GameObject> graphic;  // shown while on

    // Sets the state; listeners hear of a change unless silent.
    void SetIsOn(bool on, bool silent = false);
    int AddListener(std::function<void(bool)> fn);
    void RemoveAllListeners() { m_listeners.clear(); }
    void OnPointerClick() override;
    void OnEnable() override;

  private:
    void ShowGraphic();
    std::vector<std::pair<int, std::function<void(bool)>>> m_listeners;
    int m_nextId = 1;
};

class Blocker : public Component {
    TD_COMPONENT(Blocker, Component)
};

// Runs one declared action ("show", "hide", "toggle", "call:Method[:arg]") on target; false
// (with the reason) when the verb is unknown or no component takes the method.
bool RunUiAction(const std::string& action, GameObject* target, std::string* why = nullptr);
// Checks an action's verb without running it.
bool IsUiActionVerb(const std::string& action);

}  // namespace td::ui
