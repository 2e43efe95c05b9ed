/*
 * Keeps the pressed state of UI controls, shows it, and carries out their clicks. Pointer events
 * set m_pressed, and ApplyLook then derives the tint and sprite from it and interactable. A button
 * click runs its action strings through RunUiAction before calling its listeners. A toggle click
 * flips isOn, shows or hides the linked object and then tells its listeners.
 */
#include "engine/ui/selectable.h"

#include "engine/core/log.h"
#include "engine/ui/image.h"

namespace td::ui {

Graphic* Selectable::TargetGraphic() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return GetComponent<Graphic>();
}

void Selectable::ApplyLook() {
    Graphic* g = TargetGraphic();
    if (!g) return;
    bool disabled = !interactable;
    bool pressed = m_pressed && !disabled;
    g->SetTint(disabled ? disabledColor : pressed ? pressedColor : normalColor);
    if (auto* img = dynamic_cast<Image*>(g)) {
        // Remembered once, before the first swap, since img->sprite may later hold the pressed or
        // disabled sprite.
        if (!m_haveNormalSprite) {
            m_normalSprite = img->sprite;
            m_haveNormalSprite = true;
        }
        // Disabled outranks pressed, and a state without its own sprite shows the normal one.
        const std::string& want = disabled && !disabledSprite.empty() ? disabledSprite
                                  : pressed && !pressedSprite.empty() ? pressedSprite
                                                                      : m_normalSprite;
        if (img->sprite != want) img->sprite = want;
    }
}

void Selectable::OnDisable() {
    // Without this, a control disabled in mid-press would still count as pressed when enabled
    // again.
    m_pressed = false;
    ApplyLook();
}

void Selectable::OnPointerDown() {
    m_pressed = interactable;
    ApplyLook();
}

void Selectable::OnPointerUp() {
    m_pressed = false;
    ApplyLook();
}

void Selectable::OnPointerExit() {
    m_pressed = false;
    ApplyLook();
}

int Button::AddListener(std::function<void()> fn) {
    // Ids only count up, so removing a listener never frees its id for another.
    m_listeners.emplace_back(m_nextId, std::move(fn));
    return m_nextId++;
}

void Button::RemoveListener(int id) {
    std::erase_if(m_listeners, [id](const auto& l) { return l.first == id; });
}

void Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    for (size_t i = 0; i < onClickActions.size(); ++i) {
        // Targets pair with actions by index. A missing one becomes null, which RunUiAction
        // reports, and the loop goes on to the next action.
        GameObject* target = i < onClickTargets.size() ? onClickTargets[i].Get() : nullptr;
        std::string why;
        if (!RunUiAction(onClickActions[i], target, &why))
            LogError("ui: " + Describe() + ": on-click action '" + onClickActions[i] + "': " + why);
    }
    // A listener may remove listeners (or the button): walk a copy.
    auto listeners = m_listeners;
    for (auto& [id, fn] : listeners)
        if (fn) fn();
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (GameObject* g = graphic.Get()) g->SetActive(isOn);
}

void Toggle::SetIsOn(bool on, bool silent) {
    bool changed = on != isOn;
    isOn = on;
    // The graphic is refreshed even when the value stays the same; listeners hear only real
    // changes that are not silent.
    ShowGraphic();
    if (!changed || silent) return;
    auto listeners = m_listeners;
    for (auto& [id, fn] : listeners)
        if (fn) fn(isOn);
}

int Toggle::AddListener(std::function<void(bool)> fn) {
    m_listeners.emplace_back(m_nextId, std::move(fn));
    return m_nextId++;
}

void Toggle::OnPointerClick() {
    if (!interactable || !isActiveAndEnabled()) return;
    SetIsOn(!isOn);
}

bool IsUiActionVerb(const std::string& action) {
    // "call:" alone is 5 characters long and names no method, so it is rejected.
    return action == "show" || action == "hide" || action == "toggle" ||
           (action.rfind("call:", 0) == 0 && action.size() > 5);
}

bool RunUiAction(const std::string& action, GameObject* target, std::string* why) {
    if (!target) {
        if (why) *why = "its target is gone";
        return false;
    }
    if (action == "show") {
        target->SetActive(true);
        return true;
    }
    if (action == "hide") {
        target->SetActive(false);
        return true;
    }
    if (action == "toggle") {
        target->SetActive(!target->activeSelf());
        return true;
    }
    if (action.rfind("call:", 0) == 0) {
        std::string rest = action.substr(5);
        std::string method = rest, argText;
        // Only the first colon splits: "call:Open:a:b" gives method "Open" and argument "a:b".
        if (auto colon = rest.find(':'); colon != std::string::npos) {
            method = rest.substr(0, colon);
            argText = rest.substr(colon + 1);
        }
        EventArg arg;
        if (!argText.empty()) {
            arg.kind = EventArg::Kind::String;
            arg.s = argText;
        }
        // The first component that accepts the method ends the search, so later ones are not
        // called.
        for (auto& c : target->components())
            if (!c->IsDestroying() && c->InvokeEventMethod(method, arg)) return true;
        if (why) *why = "no component on '" + target->name() + "' takes the method '" + method + "'";
        return false;
    }
    if (why) *why = "unknown verb";
    return false;
}

}  // namespace td::ui
