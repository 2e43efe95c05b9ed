// WindowBackend: the game window over SDL2 with an OpenGL 3.3 core context (OpenGL ES 3.0
// where desktop GL is missing), or the same without a visible window for screenshots from
// headless runs (SDL's "offscreen" video driver: EGL on Mesa's software rasteriser).
//
// Frames are drawn into an off-screen frame buffer the size of the window's drawable area
// (its real pixels on high-DPI screens); Present() copies it to the window and swaps, and
// CaptureScreenshotPNG() reads it back, before or after Present. Screen::SetSize always holds
// the drawable size, and resizing the window resizes the frame buffer.
//
// Driving it, once per frame:
//     backend.PumpEvents();           // pointer events, resize, quit -> Application::Quit()
//     world.Tick(dt);                 // step 8 draws through the backend's renderer
//     backend.Present();
//
// Without a display (no window system, no offscreen driver) Open fails with a message that
// says so; nothing else in the game needs GL.
#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/app/sdl_pointer.h"
#include "engine/render/gl_framebuffer.h"
#include "engine/render/gl_renderer.h"

struct SDL_Window;
union SDL_Event;

namespace td {

class World;

class WindowBackend {
  public:
    WindowBackend();
    ~WindowBackend();
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    // A resizable window of width x height (window units) whose pointer becomes the game's
    // input source. False with *error set when no window or GL context can be had.
    bool Open(const std::string& title, int width, int height, bool hidden, std::string* error);
    // A width x height frame with no window on screen; the input source is left alone.
    bool OpenOffscreen(int width, int height, std::string* error);
    void Close();
    bool isOpen() const { return m_context != nullptr; }
    bool offscreen() const { return m_offscreen; }

    // Turns rendering on in the world and gives it a RenderSystem.
    void AttachWorld(World& world);

    void PumpEvents();
    void Present();
    // Sleeps until an event arrives or ms pass (a paused game waits here instead of spinning).
    void WaitForEvent(int ms);
    // True while the window is shown, not minimised and has the focus, and the app has not been
    // sent to the background (phones). A window opened hidden is off screen until shown;
    // an offscreen frame (screenshots) is always on.
    bool onScreen() const { return m_offscreen || (m_shown && m_focused && !m_background); }
    // Resizes the window (window units); the frame follows at the next PumpEvents.
    void SetWindowSize(int width, int height);

    glm::ivec2 drawableSize() const { return m_drawable; }
    glm::ivec2 windowSize() const { return m_windowSize; }
    PointerSource* pointer() { return &m_pointer; }
    SdlPointer& sdlPointer() { return m_pointer; }
    GlRenderer& renderer() { return m_renderer; }
    // "OpenGL 4.5 (Core Profile) Mesa ..., llvmpipe ..." for the log.
    const std::string& glDescription() const { return m_glDescription; }

    // The last drawn frame as RGBA8, top row first.
    bool ReadFrame(std::vector<uint8_t>& rgbaTopDown, glm::ivec2& size);
    // Writes the last drawn frame as a PNG; false (and an error logged) when it cannot.
    bool CaptureScreenshotPNG(const std::string& file);

  private:
    bool OpenWith(const std::string& title, int width, int height, uint32_t windowFlags, bool offscreen,
                  std::string* error);
    bool CreateContext(const std::string& title, int width, int height, uint32_t windowFlags,
                       std::string* error);
    void UpdateSize(bool force);
    void HandleEvent(const SDL_Event& e);

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_videoStarted = false;
    bool m_offscreen = false;
    bool m_shown = false;
    bool m_focused = false;
    bool m_background = false;
    int m_samples = 0;
    glm::ivec2 m_drawable{0};
    glm::ivec2 m_windowSize{0};
    GlRenderer m_renderer;
    GlFramebuffer m_frame;
    SdlPointer m_pointer;
    std::string m_glDescription;
};

}  // namespace td
