// Pointer input. Mouse and touch feed one pointer; the frame loop samples it once per frame
// (pressed, released and held state, position, horizontal axis). The horizontal axis is the
// pointer's movement this frame in pixels times 0.1, scaled to a reference width of 750 px.
#pragma once
#include <glm/vec2.hpp>
#include <string_view>

namespace td {

struct PointerFrame {
    bool pressed = false;   // went down this frame
    bool released = false;  // went up this frame
    bool held = false;      // is down at the end of this frame
    glm::vec2 position{0};  // pixels, origin bottom-left
    float deltaX = 0;       // pixels moved this frame
    float deltaY = 0;
};

// A source of pointer events: the window backend or a script.
class PointerSource {
public:
    virtual ~PointerSource() = default;
    // Fills the pointer state of the new frame from the events since the last call.
    virtual void Sample(PointerFrame& frame) = 0;
};

// Headless pointer: callers (scripts, the autopilot, tests) push events between frames.
class ScriptedPointer : public PointerSource {
public:
    void Down(glm::vec2 pos);
    void Down() { Down(m_pos); }
    void Up();
    void MoveTo(glm::vec2 pos);
    void MoveBy(float dx, float dy = 0) { MoveTo(m_pos + glm::vec2(dx, dy)); }
    glm::vec2 position() const { return m_pos; }
    bool isDown() const { return m_down; }
    void Sample(PointerFrame& frame) override;

private:
    glm::vec2 m_pos{375, 300};
    bool m_down = false;
    bool m_pendingPress = false;
    bool m_pendingRelease = false;
    glm::vec2 m_moved{0};
};

class Input {
public:
    static constexpr float kReferenceWidth = 750.f;
    static bool GetMouseButtonDown(int button) { return button == 0 && s_frame.pressed; }
    static bool GetMouseButtonUp(int button) { return button == 0 && s_frame.released; }
    static bool GetMouseButton(int button) { return button == 0 && s_frame.held; }
    // "Mouse X" and "Mouse Y"; any other name reads 0.
    static float GetAxis(std::string_view name);
    static glm::vec2 mousePosition() { return s_frame.position; }
    static bool multiTouchEnabled() { return s_multiTouch; }
    static void SetMultiTouchEnabled(bool on) { s_multiTouch = on; }
    static const PointerFrame& frame() { return s_frame; }
    // The frame as sampled, before any system took the press (the UI reads this one).
    static const PointerFrame& rawFrame() { return s_raw; }
    // The frame systems may edit at step 1 (World only).
    static PointerFrame& RoutedFrame() { return s_frame; }

    static void SetSource(PointerSource* source) { s_source = source; }
    static PointerSource* source() { return s_source; }
    // Frame loop, step 1.
    static void SampleFrame();
    static void Reset() { s_frame = s_raw = {}; }

private:
    static inline PointerSource* s_source = nullptr;
    static inline PointerFrame s_frame{};
    static inline PointerFrame s_raw{};
    static inline bool s_multiTouch = true;
};

}  // namespace td
