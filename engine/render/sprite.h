// Sprite: a picture for the user interface, addressed like every asset ("Bundles/UI/coin").
// The file is a PNG (RGBA); an optional side file of the same name with the extension ".sprite"
// holds a JSON object {"border": [left, bottom, right, top], "pivot": [x, y]}: the 9-slice
// borders in pixels of the PNG (default 0) and the pivot, 0..1 from the bottom-left (default the
// centre). An unknown key, a border wider than the picture or a pivot that is not two numbers
// makes the sprite unreadable, with the file named in the log.
//
// Sprites::Find caches by path for the process (a missing path too, logged once), so every
// image that names a sprite shares one object. The UI renderer packs the pixels into atlas pages.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/render/image.h"

namespace td {

class Sprite : public Asset {
  public:
    const char* Kind() const override { return "sprite"; }
    std::shared_ptr<Image> pixels;  // bottom row first
    glm::vec4 border{0};            // left, bottom, right, top, in pixels
    glm::vec2 pivot{0.5f};
    glm::vec2 size() const { return pixels ? glm::vec2(pixels->width, pixels->height) : glm::vec2(0); }
    bool hasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }

    // Where the atlas put it (the UI renderer fills these in when it first packs the sprite).
    int atlasPage = -1;
    glm::vec2 uvMin{0}, uvMax{0};
};

// Parses the side file's text into the sprite; false with the problem in *error.
bool ParseSpriteSideFile(const std::string& text, Sprite& sprite, std::string* error);

class Sprites {
  public:
    // A plain white square made in code (not a file).
    static constexpr const char* kBuiltinWhite = "builtin:white";
    // The sprite at the asset path, or nullptr (logged once per path) when there is none.
    static std::shared_ptr<Sprite> Find(const std::string& path);
    // As Find, without logging a missing path.
    static std::shared_ptr<Sprite> FindQuiet(const std::string& path);
    static void ClearCache();
};

// Registers the asset kind "sprite" (.png, with its .sprite side file).
void RegisterSpriteAssetKind();

}  // namespace td
