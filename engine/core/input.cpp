/*
 * Gathers pointer events pushed between frames into one state per frame. ScriptedPointer adds up
 * presses, releases and movement until Sample hands them over and clears them, and
 * Input::SampleFrame makes the result current.
 */
#include "engine/core/input.h"

#include "engine/core/platform_info.h"

namespace td {

void ScriptedPointer::Down(glm::vec2 pos) {
    m_moved += pos - m_pos;
    m_pos = pos;
    if (!m_down) {
        m_down = true;
        // Kept apart from m_down, so a press and release between two samples still reports both,
        // with held false.
        m_pendingPress = true;
    }
}

void ScriptedPointer::Up() {
    if (m_down) {
        m_down = false;
        m_pendingRelease = true;
    }
}

void ScriptedPointer::MoveTo(glm::vec2 pos) {
    m_moved += pos - m_pos;
    m_pos = pos;
}

void ScriptedPointer::Sample(PointerFrame& frame) {
    frame.pressed = m_pendingPress;
    frame.released = m_pendingRelease;
    frame.held = m_down;
    frame.position = m_pos;
    frame.deltaX = m_moved.x;
    frame.deltaY = m_moved.y;
    m_pendingPress = m_pendingRelease = false;
    m_moved = glm::vec2(0);
}

float Input::GetAxis(std::string_view name) {
    // At a screen width of 1500 the scale is 0.05, so 20 pixels read as 1.
    float scale = 0.1f * kReferenceWidth / float(Screen::width() > 0 ? Screen::width() : 750);
    if (name == "Mouse X") return s_frame.deltaX * scale;
    if (name == "Mouse Y") return s_frame.deltaY * scale;
    return 0;
}

void Input::SampleFrame() {
    PointerFrame next;
    next.position = s_frame.position;
    if (s_source) s_source->Sample(next);
    s_frame = s_raw = next;
}

}  // namespace td
