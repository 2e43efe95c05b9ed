/*
 * Owns the SDL window, its GL context, the renderer and the frame buffer that frames are drawn
 * into. Open and OpenOffscreen share OpenWith, which starts video, makes a context, starts the
 * renderer and sizes the frame buffer; any failure there ends in Close. From then on PumpEvents
 * keeps the size, visibility flags and pointer up to date, and Present copies the finished frame
 * to the window. Close undoes it all and leaves the object ready to be opened again.
 */
#include "engine/app/window_backend.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/render/gl_api.h"
#include "engine/render/image.h"
#include "engine/render/render_system.h"

namespace td {
namespace {

// SDL_GetError gives an empty string when no error is set, so a message never ends in nothing
// after its colon.
std::string SdlError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown SDL error";
}

bool IsHeadlessDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

WindowBackend::WindowBackend() = default;

WindowBackend::~WindowBackend() {
    Close();
}

bool WindowBackend::Open(const std::string& title, int width, int height, bool hidden, std::string* error) {
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                     (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    // This must come before the flags and the input source are set: OpenWith begins with Close,
    // which clears both.
    if (!OpenWith(title, width, height, flags, false, error)) return false;
    // A window shown at once is taken to have the focus until told otherwise (some window
    // managers never send the first focus event).
    m_shown = m_focused = !hidden;
    m_background = false;
    Input::SetSource(&m_pointer);
    return true;
}

bool WindowBackend::OpenOffscreen(int width, int height, std::string* error) {
    // Unlike Open, this leaves the shown and focus flags false and does not install the pointer as
    // the input source.
    return OpenWith("offscreen", width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN, true, error);
}

bool WindowBackend::OpenWith(const std::string& title, int width, int height, uint32_t flags, bool offscreen,
                             std::string* error) {
    // Drops an earlier window first, so opening twice does not leak one.
    Close();
    std::string err;
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        Close();
        return false;
    };
    if (width <= 0 || height <= 0)
        return fail("the window size " + std::to_string(width) + "x" + std::to_string(height) + " is empty");
    if (offscreen && !SDL_WasInit(SDL_INIT_VIDEO)) {
        // The driver is read when video starts; the hint is dropped right after.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    }
    int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (rc != 0) return fail("cannot start SDL video (no display?): " + SdlError());
    // Set only after a successful start, because Close balances it with one SDL_QuitSubSystem and
    // SDL counts the starts.
    m_videoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!offscreen && IsHeadlessDriver(driver)) {
        // SDL falls back to a driver without a screen when there is no display; a window
        // nobody can see is only wanted when it was asked for by name.
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        // With SDL_VIDEODRIVER=dummy and the dummy driver running, opening goes on; with the
        // variable unset, the same driver is an error.
        if (!asked || std::strcmp(asked, driver) != 0)
            return fail(std::string("no display to open a window on (SDL found only the '") + driver +
                        "' video driver); set DISPLAY or WAYLAND_DISPLAY");
    }
    m_offscreen = offscreen;
#ifdef __EMSCRIPTEN__
    // WebGL 2 copies a multisampled frame only onto a target of the very same size and format,
    // which the page's canvas does not promise.
    m_samples = 0;
#else
    m_samples = offscreen ? 0 : 4;
#endif
    if (!CreateContext(title, width, height, flags, &err)) return fail(err);
    // This and the glGetString calls below need the context that CreateContext has just made
    // current. Offscreen frames do not wait for vsync.
    SDL_GL_SetSwapInterval(offscreen ? 0 : 1);
    m_glDescription = std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + ", " +
                      reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!m_renderer.Init(&err)) return fail("the GL renderer cannot start: " + err);
    GlRenderer::SetCurrent(&m_renderer);
    // Forced, so the frame buffer is made and the renderer's target and Screen are set whatever
    // size was known before. UpdateSize only logs a failure, hence the check that follows.
    UpdateSize(true);
    if (!m_frame.valid()) return fail("cannot create the frame buffer");
    return true;
}

// Tries a desktop core context first, then OpenGL ES, and keeps the first that works. On success
// m_window and m_context are set and current; on failure both are null and error holds the reasons
// of all attempts, joined by semicolons.
bool WindowBackend::CreateContext(const std::string& title, int width, int height, uint32_t flags,
                                  std::string* error) {
    struct Attempt {
        int profile, major, minor;
        bool desktop;
    };
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, true},
                                {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, false}};
    std::string reasons;
    for (const Attempt& a : attempts) {
        // SDL reads the GL attributes when the window is created, so each attempt starts from the
        // defaults and makes its own window instead of reusing the last one.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // frames are drawn into our own frame buffer
        m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                    height, flags);
        if (!m_window) {
            reasons += std::string(reasons.empty() ? "" : "; ") + "cannot create a window: " + SdlError();
            continue;
        }
        m_context = SDL_GL_CreateContext(m_window);
        if (m_context && SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) == 0) {
            // A driver may hand out another kind or version than was asked for, so the context
            // itself is checked. Versions compare as two digits: 3.3 is 33, 3.0 is 30.
            bool okVersion = a.desktop ? GlIsDesktop() && GlVersion() >= 33 : !GlIsDesktop() && GlVersion() >= 30;
            if (okVersion) return true;
            reasons += std::string(reasons.empty() ? "" : "; ") + "the GL context is version " +
                       std::to_string(GlVersion());
        } else {
            reasons += std::string(reasons.empty() ? "" : "; ") +
                       (a.desktop ? "no OpenGL 3.3 core context: " : "no OpenGL ES 3.0 context: ") +
                       SdlError();
        }
        // The context goes before its window, and both pointers are cleared so that Close does not
        // free them a second time.
        if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
        m_context = nullptr;
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (error) *error = reasons;
    return false;
}

// Each step checks what exists, so this also works after a half-finished OpenWith or a second time
// in a row.
void WindowBackend::Close() {
    if (m_context) {
        // The renderer and the frame buffer hold GL objects, which can only be deleted while their
        // own context is current and still alive.
        SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
        m_renderer.Shutdown();
        m_frame.Destroy();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
        m_context = nullptr;
    }
    // The global renderer and input source are cleared only if they are still ours; another
    // backend may have put its own there since.
    if (GlRenderer::current() == &m_renderer) GlRenderer::SetCurrent(nullptr);
    if (Input::source() == &m_pointer) Input::SetSource(nullptr);
    if (m_window) SDL_DestroyWindow(m_window);
    m_window = nullptr;
    if (m_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_videoStarted = false;
    m_offscreen = false;
    m_shown = m_focused = m_background = false;
    m_drawable = m_windowSize = glm::ivec2(0);
    m_glDescription.clear();
}

void WindowBackend::AttachWorld(World& world) {
    RenderSystem::Install(world);
}

// Brings the frame buffer, renderer target, Screen and pointer in line with the window's present
// size. Without force it rebuilds the frame buffer only when the drawable size changed or there is
// no valid one, so it can be called on every pump.
void WindowBackend::UpdateSize(bool force) {
    if (!m_window) return;
    glm::ivec2 drawable, win;
    SDL_GL_GetDrawableSize(m_window, &drawable.x, &drawable.y);
    SDL_GetWindowSize(m_window, &win.x, &win.y);
    if (drawable.x <= 0 || drawable.y <= 0) return;  // minimised: keep the last frame size
    m_windowSize = win;
    // Done before the early return, since the window size can change while the drawable size stays
    // the same.
    m_pointer.SetSizes(win, drawable);
    if (!force && drawable == m_drawable && m_frame.valid()) return;
    m_drawable = drawable;
    std::string err;
    if (!m_frame.Create(drawable, m_samples, &err) && m_samples > 0) {
        // Stays 0 for later resizes too, until the next OpenWith sets it again.
        m_samples = 0;  // some drivers refuse multisampling at some sizes
        m_frame.Create(drawable, 0, &err);
    }
    if (!m_frame.valid()) LogError("window: " + err);
    // The renderer is given the target again after each rebuild, as the framebuffer may be a new
    // one.
    m_renderer.SetTarget({m_frame.framebuffer(), drawable});
    Screen::SetSize(drawable.x, drawable.y);
}

void WindowBackend::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    // Some platforms change the drawable size (moving to another screen) without an event.
    UpdateSize(false);
}

void WindowBackend::HandleEvent(const SDL_Event& e) {
    {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                Application::Quit();
                break;
            // Kept apart from the shown and focus flags, so a window event arriving meanwhile does
            // not end the background state.
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
                m_background = true;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                m_background = false;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        UpdateSize(false);
                        break;
                    case SDL_WINDOWEVENT_HIDDEN:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        m_shown = false;
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        m_shown = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        m_focused = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        m_focused = true;
                        break;
                    default:
                        break;
                }
                break;
            default:
                // Whatever is not about the app or its window goes to the pointer, which ignores
                // what it does not know.
                m_pointer.HandleEvent(e);
                break;
        }
    }
}

void WindowBackend::WaitForEvent(int ms) {
    if (!m_videoStarted) return;
    SDL_Event e;
    // Waiting takes the event off SDL's queue, so it must be handled here or it would be lost.
    // Further events stay queued for the next PumpEvents.
    if (SDL_WaitEventTimeout(&e, ms) == 1) HandleEvent(e);
}

void WindowBackend::SetWindowSize(int width, int height) {
    // Only asks SDL for the new size; m_windowSize and the frame buffer follow through UpdateSize.
    if (m_window && width > 0 && height > 0) SDL_SetWindowSize(m_window, width, height);
}

void WindowBackend::Present() {
    if (!m_context) return;
    if (m_offscreen) {
        // There is no screen to swap to, so the drawing commands are just sent on their way.
        glFlush();
        return;
    }
    // The frame lives in our own frame buffer, so it has to be copied to the window's back buffer
    // before the swap shows it.
    m_frame.BlitToDefault(m_drawable);
    SDL_GL_SwapWindow(m_window);
}

bool WindowBackend::ReadFrame(std::vector<uint8_t>& rgba, glm::ivec2& size) {
    if (!m_context || !m_frame.valid()) return false;
    // Taken from the frame buffer itself, so it matches the pixels that are read.
    size = m_frame.size();
    return m_frame.ReadPixels(rgba);
}

// Reads the current frame, makes it opaque and writes it as PNG. Pixels are four bytes each, so
// the alpha values sit at indexes 3, 7, 11 and so on. A failure is logged and returns false.
bool WindowBackend::CaptureScreenshotPNG(const std::string& file) {
    std::vector<uint8_t> rgba;
    glm::ivec2 size;
    if (!ReadFrame(rgba, size)) {
        LogError("screenshot: there is no frame to read (" + file + ")");
        return false;
    }
    // The picture is opaque whatever blending left in the alpha channel.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    std::string err;
    if (!WritePNG(file, size.x, size.y, rgba.data(), &err)) {
        LogError("screenshot: " + err);
        return false;
    }
    return true;
}

}  // namespace td
