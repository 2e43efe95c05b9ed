/*
 * Turns SDL mouse and touch events into one pointer state that is read once per Sample.
 * HandleEvent lets one device own the pointer from press to release, converts its coordinates and
 * passes them to Down, Move or Up. Those add up movement and latch presses and releases until
 * Sample reports and clears them.
 */
#include "engine/app/sdl_pointer.h"

#include <SDL2/SDL_touch.h>

#include <algorithm>
#include <glm/common.hpp>

namespace td {

void SdlPointer::SetSizes(glm::ivec2 windowSize, glm::ivec2 drawableSize) {
    // At least 1 in each direction, because FromWindow divides by the window size.
    m_window = glm::max(windowSize, glm::ivec2(1));
    m_drawable = glm::max(drawableSize, glm::ivec2(1));
}

glm::vec2 SdlPointer::FromWindow(int x, int y) const {
    glm::vec2 scale = glm::vec2(m_drawable) / glm::vec2(m_window);
    // With an 800x600 window and a 1600x1200 drawable, (100, 100) becomes (200, 1000): scaled by
    // 2, then y is flipped.
    return {float(x) * scale.x, float(m_drawable.y) - float(y) * scale.y};
}

glm::vec2 SdlPointer::FromTouch(float x, float y) const {
    // Touch coordinates are normalised to the window, top left origin.
    return {x * float(m_drawable.x), (1.f - y) * float(m_drawable.y)};
}

// A new touch lands wherever the finger is: that jump is not a drag.
void SdlPointer::Down(glm::vec2 p) {
    m_pos = p;
    if (!m_down) {
        m_down = true;
        m_pendingPress = true;
    }
}

void SdlPointer::Move(glm::vec2 p) {
    m_moved += p - m_pos;
    m_pos = p;
}

void SdlPointer::Up(glm::vec2 p) {
    Move(p);
    if (m_down) {
        m_down = false;
        m_pendingRelease = true;
    }
    // Frees the pointer, so the next press of either device can take it.
    m_owner = Owner::None;
}

void SdlPointer::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            if (m_owner == Owner::Finger) return;
            m_owner = Owner::Mouse;
            Down(FromWindow(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            if (m_owner != Owner::Mouse) return;
            Up(FromWindow(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            // Motion counts without a button held too, so a hovering mouse moves the pointer; only
            // a finger that owns it shuts the mouse out.
            if (e.motion.which == SDL_TOUCH_MOUSEID || m_owner == Owner::Finger) return;
            Move(FromWindow(e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN:
            if (m_owner != Owner::None) return;
            m_owner = Owner::Finger;
            m_finger = int64_t(e.tfinger.fingerId);
            Down(FromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            if (m_owner != Owner::Finger || int64_t(e.tfinger.fingerId) != m_finger) return;
            Move(FromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (m_owner != Owner::Finger || int64_t(e.tfinger.fingerId) != m_finger) return;
            Up(FromTouch(e.tfinger.x, e.tfinger.y));
            break;
        default:
            break;
    }
}

void SdlPointer::Sample(PointerFrame& frame) {
    // A press and release that both came since the last Sample are both reported, with held
    // already false.
    frame.pressed = m_pendingPress;
    frame.released = m_pendingRelease;
    frame.held = m_down;
    frame.position = m_pos;
    frame.deltaX = m_moved.x;
    frame.deltaY = m_moved.y;
    m_pendingPress = m_pendingRelease = false;
    m_moved = glm::vec2(0);
}

}  // namespace td
