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
    if (GlIsDesktop()) return "#version 330 core\n";
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

}  // namespace td
