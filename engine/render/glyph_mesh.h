// 3D glyph meshes: a character of DejaVu Sans Bold extruded into a solid (front cap facing -Z,
// back cap facing +Z, side walls with smoothed normals along curves). Outlines come from
// FreeType, curves are flattened, and the caps are tessellated by the GLU tessellator with
// the font's own fill rule. Each character is built once and cached for the process.
//
// Layout, in mesh units: every glyph shares one scale, chosen so that a digit is 1 unit tall
// (the height of "0"); x is centred on the glyph's advance box (x = 0 is the middle of the
// advance), y = 0 is the vertical middle of the digits, so signs keep their place relative to
// the digits ("-" sits at mid height); z spans [-depth/2, depth/2]. Laying digits out side
// by side means stepping by Advance() from one centre to the next.
#pragma once
#include <memory>
#include <string>

#include "engine/render/mesh.h"

namespace td {

class GlyphMeshes {
  public:
    static constexpr float kDigitHeight = 1.0f;
    static constexpr float kDepth = 0.3f;
    static constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // The font used from now on; clears the cache.
    static void SetFontPath(const std::string& path);
    static std::string fontPath();

    // The mesh of one character, or nullptr with *error set (no font, no such glyph).
    // Characters without an outline (space) give an empty mesh.
    static std::shared_ptr<const Mesh> Get(char32_t codepoint, std::string* error = nullptr);
    // The advance width of the character in mesh units (0 when it cannot be loaded).
    static float Advance(char32_t codepoint);
    static void ClearCache();
};

// The first character of a UTF-8 string, or 0 when it is empty or malformed; *length gets the
// number of bytes it took.
char32_t DecodeUtf8(const std::string& text, size_t* length = nullptr);

}  // namespace td
