// The GL the engine draws with, and the one place where the desktop and the web differ: on the
// desktop the functions come through libepoxy (a GL 3.3 core or a GL ES 3.0 context, whichever
// the driver gives), in the browser straight from the GLES 3 headers over WebGL 2. Every file
// that calls GL includes this header instead of a GL header of its own.
#pragma once
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace td {

// Whether a frame asks GL for its errors when it is drawn. In a browser glGetError waits for the
// GPU process to carry out the whole frame so far (with a software rasteriser that is most of the
// frame's time on the page's thread), and the browser reports WebGL errors on the page's console
// by itself.
#ifdef __EMSCRIPTEN__
inline constexpr bool kGlErrorsEachFrame = false;
#else
inline constexpr bool kGlErrorsEachFrame = true;
#endif

// True for a desktop GL context, false for GL ES (and WebGL 2, which is GL ES 3.0).
bool GlIsDesktop();
// The context's version as major * 10 + minor (33 for GL 3.3, 30 for GL ES 3.0).
int GlVersion();
// The lines every shader starts with for the context in use: its #version and, on GL ES, the
// default precisions.
std::string ShaderPreamble();
// A linked program of the two shader bodies (each after ShaderPreamble()), or 0 with *error set
// to what the compiler or the linker said, prefixed with `what` ("UI", say).
GLuint BuildProgram(const char* vertexBody, const char* fragmentBody, const std::string& what, std::string* error);

}  // namespace td
