/*
 * Answers which GL flavour and version is in use and turns shader bodies into linked programs.
 * BuildProgram compiles the vertex body, then the fragment body, each behind the preamble for the
 * current context, and links them. A failure at any step deletes what was created so far and
 * returns 0.
 */
#include "engine/render/gl_api.h"

namespace td {

#ifdef __EMSCRIPTEN__
bool GlIsDesktop() {
    return false;
}

int GlVersion() {
    return 30;  // the page asks for WebGL 2 only
}
#else
bool GlIsDesktop() {
    return epoxy_is_desktop_gl();
}

int GlVersion() {
    return epoxy_gl_version();
}
#endif

std::string ShaderPreamble() {
    // The preamble has to come first in the source, since GLSL allows only comments and white
    // space before #version.
    if (GlIsDesktop()) return "#version 330 core\n";
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

namespace {

GLuint CompileShader(GLenum type, const char* body, const std::string& what, std::string* error) {
    std::string src = ShaderPreamble() + body;
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled and one byte longer than the size passed to GL, so the log is terminated
        // even when cut short.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        if (error) *error = what + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint BuildProgram(const char* vertexBody, const char* fragmentBody, const std::string& what, std::string* error) {
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexBody, what, error);
    if (!vs) return 0;
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentBody, what, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // A deleted shader lives on while attached, so these go away together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(prog, sizeof log - 1, nullptr, log);
        if (error) *error = what + " shader link: " + log;
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

}  // namespace td
