/*
 * Loads sprites from PNG files with their optional side files and shares them by path. A lookup
 * goes through one process-wide cache to the asset database, which uses the importer registered
 * here. The importer reads the picture before the side file, because the border check needs its
 * size. Registration has to come before the first lookup of a file sprite, since a miss is cached
 * as well.
 */
#include "engine/render/sprite.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/log.h"

namespace td {
namespace {

struct SpriteCache {
    // A null entry records a path that had no sprite, so it is not looked up again until
    // ClearCache.
    std::unordered_map<std::string, std::shared_ptr<Sprite>> byPath;
    std::unordered_set<std::string> reported;
};
SpriteCache& Cache() {
    static SpriteCache c;
    return c;
}

std::shared_ptr<Asset> ImportSprite(const std::string& file, const std::string&) {
    std::string error;
    auto sprite = std::make_shared<Sprite>();
    sprite->pixels = Image::Load(file, &error);
    if (!sprite->pixels) throw std::runtime_error(file + ": " + error);
    std::filesystem::path side = std::filesystem::path(file).replace_extension(".sprite");
    std::error_code ec;
    // With the error_code form a failed check does not throw; it counts as no side file.
    if (std::filesystem::exists(side, ec)) {
        std::string text;
        if (!AssetDatabase::ReadFile(side.string(), text))
            throw std::runtime_error(side.string() + ": cannot be read");
        if (!ParseSpriteSideFile(text, *sprite, &error)) throw std::runtime_error(side.string() + ": " + error);
    }
    return sprite;
}

}  // namespace

// Keys are applied as they are read, so a failure can leave earlier ones set; ImportSprite throws
// then and drops the sprite.
bool ParseSpriteSideFile(const std::string& text, Sprite& sprite, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("expected a JSON object");
    for (auto& [key, value] : j.items()) {
        if (key == "border") {
            if (!value.is_array() || value.size() != 4) return fail("\"border\" wants [left, bottom, right, top]");
            glm::vec4 b;
            for (int i = 0; i < 4; ++i) {
                if (!value[size_t(i)].is_number() || value[size_t(i)].get<float>() < 0)
                    return fail("\"border\" wants four numbers of 0 or more");
                b[i] = value[size_t(i)].get<float>();
            }
            // Opposite borders may meet but not overlap: on a picture 64 pixels wide 32 + 32
            // passes and 40 + 30 = 70 fails. Without pixels the check is skipped.
            glm::vec2 size = sprite.size();
            if (sprite.pixels && (b.x + b.z > size.x || b.y + b.w > size.y))
                return fail("\"border\" is wider than the picture");
            sprite.border = b;
        } else if (key == "pivot") {
            if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
                return fail("\"pivot\" wants [x, y]");
            sprite.pivot = {value[0].get<float>(), value[1].get<float>()};
        } else {
            return fail("unknown key \"" + key + "\"");
        }
    }
    return true;
}

std::shared_ptr<Sprite> Sprites::FindQuiet(const std::string& path) {
    auto& c = Cache();
    if (auto it = c.byPath.find(path); it != c.byPath.end()) return it->second;
    std::shared_ptr<Sprite> sprite;
    if (path == kBuiltinWhite) {
        // A plain white square, for tinted rectangles that must draw whatever art is packaged.
        sprite = std::make_shared<Sprite>();
        sprite->path = path;
        sprite->pixels = std::make_shared<Image>();
        sprite->pixels->width = sprite->pixels->height = 4;
        sprite->pixels->rgba.assign(4 * 4 * 4, 255);
    } else {
        sprite = AssetDatabase::Load<Sprite>(path);
    }
    c.byPath.emplace(path, sprite);
    return sprite;
}

std::shared_ptr<Sprite> Sprites::Find(const std::string& path) {
    auto sprite = FindQuiet(path);
    // insert().second is true just the first time a path goes in, which keeps the log to one line
    // per path.
    if (!sprite && Cache().reported.insert(path).second) LogError("sprite: no sprite at '" + path + "'");
    return sprite;
}

void Sprites::ClearCache() {
    Cache().byPath.clear();
    Cache().reported.clear();
}

void RegisterSpriteAssetKind() {
    AssetDatabase::RegisterKind("sprite", {".png"}, ImportSprite);
}

}  // namespace td
