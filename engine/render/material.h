// Material: how a surface is shaded. A base colour, an optional texture, lit (directional
// light plus ambient) or unlit, opaque or transparent (blended, drawn back to front after the
// opaque surfaces). Materials are ".mat" JSON files (kind "material"); docs/rendering.md is
// the format. A material is immutable once loaded and shared by every renderer that uses it.
#pragma once
#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/render/image.h"

namespace td {

class Material : public Asset {
  public:
    Material();
    const char* Kind() const override { return "material"; }

    glm::vec4 color{1};
    std::string texturePath;               // asset path of the texture, "" for none
    std::shared_ptr<const Image> texture;  // loaded with the material
    bool lit = true;
    bool transparent = false;
    bool fog = true;  // false: distance fog leaves it alone (a sky far away)

    uint64_t id() const { return m_id; }

    // What a renderer uses when it names no material or one that cannot be loaded: white,
    // lit and opaque, so the renderer's own colour is the colour that shows.
    static std::shared_ptr<const Material> Default();

    // Parses the text of a ".mat" file. Throws std::runtime_error naming the file and the
    // problem (bad JSON, unknown key, wrong type, missing texture).
    static std::shared_ptr<Material> Parse(const std::string& text, const std::string& file);

  private:
    uint64_t m_id;
};

// Reads a colour: [r, g, b] or [r, g, b, a] with components 0..1, or "#RRGGBB" / "#RRGGBBAA".
// False when the value is neither.
bool ParseColor(const Json& value, glm::vec4& out);

}  // namespace td
