// SdlPointer: the one game pointer fed by SDL mouse AND touch events. The left mouse button
// and the first finger down are the pointer; a second finger is ignored until the first one
// lifts. Mouse events that SDL synthesises from touches are ignored, so a touch never counts
// twice. Positions are in drawable pixels with the origin at the bottom left, like Screen.
// Going down is not a movement: a finger landing away from the last touch does not drag.
#pragma once
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <glm/vec2.hpp>

#include "engine/core/input.h"

namespace td {

class SdlPointer : public PointerSource {
  public:
    // Window coordinates (mouse) and drawable pixels differ on high-DPI screens.
    void SetSizes(glm::ivec2 windowSize, glm::ivec2 drawableSize);
    // Feeds one SDL event; events that are not pointer events are ignored.
    void HandleEvent(const SDL_Event& event);
    void Sample(PointerFrame& frame) override;

    glm::vec2 position() const { return m_pos; }
    bool isDown() const { return m_down; }

  private:
    void Down(glm::vec2 p);
    void Move(glm::vec2 p);
    void Up(glm::vec2 p);
    glm::vec2 FromWindow(int x, int y) const;
    glm::vec2 FromTouch(float x, float y) const;

    glm::ivec2 m_window{1, 1};
    glm::ivec2 m_drawable{1, 1};
    glm::vec2 m_pos{0};
    glm::vec2 m_moved{0};
    bool m_down = false;
    bool m_pendingPress = false;
    bool m_pendingRelease = false;
    enum class Owner { None, Mouse, Finger } m_owner = Owner::None;
    int64_t m_finger = 0;
};

}  // namespace td
