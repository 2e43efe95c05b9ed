/*
 * Builds a Material from JSON text: Parse checks each key, rejects unknown ones, then finds and
 * loads the texture. Problems it detects end in Fail, which throws a runtime_error that begins
 * with the file name, so a caller gets a complete material or an exception. ParseColor reports
 * through its return value instead and leaves the message to its caller. Each constructed Material
 * draws a new id from an atomic counter.
 */
#include "engine/render/material.h"

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/scene_io.h"

namespace td {

namespace {
std::atomic<uint64_t> g_nextMaterialId{1};

[[noreturn]] void Fail(const std::string& file, const std::string& problem) {
    throw std::runtime_error(file + ": " + problem);
}

// A result of -1 marks a character that is no hex digit; ParseColor tests for it.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The file of a texture: an asset path with or without ".png", looked up in the asset roots
// (overlays first), or a path relative to the material's own folder.
std::string LocateTexture(const std::string& texturePath, const std::string& materialFile) {
    namespace fs = std::filesystem;
    std::error_code ec;
    bool hasExt = fs::path(texturePath).has_extension();
    std::vector<std::string> candidates;
    for (const std::string& root : AssetDatabase::SearchRoots()) {
        // With the extension missing, the .png name is tried before the bare one in each root; the
        // material's own folder comes last.
        if (!hasExt) candidates.push_back(root + "/" + texturePath + ".png");
        candidates.push_back(root + "/" + texturePath);
    }
    fs::path dir = fs::path(materialFile).parent_path();
    if (!hasExt) candidates.push_back((dir / (texturePath + ".png")).string());
    candidates.push_back((dir / texturePath).string());
    // The error_code overload makes a path that cannot be examined count as absent, where the
    // other overload would throw.
    for (const std::string& c : candidates)
        if (fs::is_regular_file(c, ec)) return c;
    return "";
}
}  // namespace

Material::Material() : m_id(g_nextMaterialId++) {}

std::shared_ptr<const Material> Material::Default() {
    // Built on the first call and shared from then on, so each user sees the same id.
    static const std::shared_ptr<const Material> def = [] {
        auto m = std::make_shared<Material>();
        m->color = glm::vec4(1.f);
        m->path = "builtin:default";
        return m;
    }();
    return def;
}

bool ParseColor(const Json& v, glm::vec4& out) {
    if (v.is_array()) {
        if (v.size() != 3 && v.size() != 4) return false;
        glm::vec4 c(1);
        // Three numbers leave the alpha at its starting value of 1. Values are not limited to the
        // range 0 to 1, and out changes only once the whole array has passed.
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return false;
            c[int(i)] = v[i].get<float>();
        }
        out = c;
        return true;
    }
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        glm::vec4 c(1);
        // Takes 3 rounds for 7 characters and 4 for 9. "#FF8000" gives 1, 128 / 255 = 0.502 and 0,
        // with alpha left at 1.
        for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
            if (hi < 0 || lo < 0) return false;
            c[int(i)] = float(hi * 16 + lo) / 255.f;
        }
        out = c;
        return true;
    }
    return false;
}

std::shared_ptr<Material> Material::Parse(const std::string& text, const std::string& file) {
    // Size, NUL bytes, nesting and syntax; the error names the file.
    Json doc = ParseJsonText(text, file);
    if (!doc.is_object()) Fail(file, "a material must be a JSON object");
    auto m = std::make_shared<Material>();
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "color") {
            if (!ParseColor(v, m->color))
                Fail(file, "\"color\" must be [r, g, b], [r, g, b, a] or \"#RRGGBB\" / \"#RRGGBBAA\"");
        } else if (key == "texture") {
            if (!v.is_string()) Fail(file, "\"texture\" must be a string (an asset path)");
            m->texturePath = v.get<std::string>();
        } else if (key == "lit") {
            if (!v.is_boolean()) Fail(file, "\"lit\" must be true or false");
            m->lit = v.get<bool>();
        } else if (key == "transparent") {
            if (!v.is_boolean()) Fail(file, "\"transparent\" must be true or false");
            m->transparent = v.get<bool>();
        } else if (key == "fog") {
            if (!v.is_boolean()) Fail(file, "\"fog\" must be true or false");
            m->fog = v.get<bool>();
        } else {
            Fail(file, "unknown key \"" + key + "\" (expected color, texture, lit, transparent, fog)");
        }
    }
    // Loading waits until the keys are checked, so a bad key fails before any image is read. An
    // empty path counts as no texture.
    if (!m->texturePath.empty()) {
        std::string texFile = LocateTexture(m->texturePath, file);
        if (texFile.empty()) Fail(file, "the texture '" + m->texturePath + "' was not found");
        std::string err;
        m->texture = Image::Load(texFile, &err);
        if (!m->texture) Fail(file, err);
    }
    return m;
}

}  // namespace td
