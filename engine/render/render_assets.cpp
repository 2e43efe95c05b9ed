/*
 * Turns mesh and material names into shared assets and reads the mesh file format. FindMesh and
 * FindMaterial look in a cache first; on a miss they build a built-in shape, simplify another mesh
 * or ask the AssetDatabase, and store the result even when it is a failure. AddRenderAssetKinds
 * registers the importers for the two file kinds, so it has to run before files of those kinds can
 * be loaded. Bad file content is thrown as an exception by the parsers, while the Find functions
 * report a failed lookup as a null pointer with an error text.
 */
#include "engine/render/render_assets.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_map>

#include "engine/assets/scene_io.h"
#include "engine/core/log.h"
#include "engine/render/glyph_mesh.h"
#include "engine/render/install.h"
#include "engine/render/procedural_mesh.h"

namespace td {
namespace {

// Marked noreturn, so the code after a call can rely on the failed check having passed.
[[noreturn]] void Fail(const std::string& file, const std::string& problem) {
    throw std::runtime_error(file + ": " + problem);
}

std::shared_ptr<Asset> ImportMesh(const std::string& file, const std::string&) {
    std::string text, why;
    if (!AssetDatabase::ReadFile(file, text, &why)) Fail(file, "cannot be read: " + why);
    return ParseMeshFile(text, file);
}

std::shared_ptr<Asset> ImportMaterial(const std::string& file, const std::string&) {
    std::string text, why;
    if (!AssetDatabase::ReadFile(file, text, &why)) Fail(file, "cannot be read: " + why);
    return Material::Parse(text, file);
}

}  // namespace

void AddRenderAssetKinds() {
    AssetDatabase::RegisterKind("mesh", {".mesh"}, ImportMesh);
    AssetDatabase::RegisterKind("material", {".mat"}, ImportMaterial);
}

namespace {

// One lookup's outcome: the asset, or a null value with the reason.
template <class T>
struct Cached {
    std::shared_ptr<const T> value;
    std::string error;
};

struct Caches {
    std::unordered_map<std::string, Cached<Mesh>> meshes;
    std::unordered_map<std::string, Cached<Material>> materials;
};

// A function-local static is built on first use, so the cache does not depend on the order in
// which globals are initialised.
Caches& Cache() {
    static Caches c;
    return c;
}

// The shapes that Builtin has a ":low" version of. Both lists must agree: a name accepted here but
// unknown there would fail instead of being simplified by Coarser.
bool IsRoundShape(const std::string& what) {
    return what == "sphere" || what == "capsule" || what == "cylinder" || what == "roundedbox";
}

// Takes the name without "builtin:". On failure it returns null and fills in the error. Each call
// builds a shape anew; sharing comes from FindMesh's cache.
std::shared_ptr<const Mesh> Builtin(const std::string& what, std::string& error) {
    if (what == "box" || what == "cube") return shapes::Box();
    if (what == "sphere") return shapes::Sphere();
    if (what == "capsule") return shapes::Capsule();
    if (what == "cylinder") return shapes::Cylinder();
    if (what == "plane") return shapes::Plane();
    if (what == "quad") return shapes::Quad();
    if (what == "roundedbox") return shapes::RoundedBox();
    // Far-away versions of the round shapes: fewer segments around and along.
    if (what == "sphere:low") return shapes::Sphere(0.5f, 10, 6);
    if (what == "capsule:low") return shapes::Capsule(0.5f, 2.f, 10, 6);
    if (what == "cylinder:low") return shapes::Cylinder(0.5f, 2.f, 10);
    if (what == "roundedbox:low") return shapes::RoundedBox(glm::vec3(1), 0.1f, 1);
    std::string text;
    if (what.rfind("digit:", 0) == 0) {
        text = what.substr(6);
        // "digit:7" passes, "digit:12" and "digit:x" do not. A valid digit then takes the same
        // path as a glyph.
        if (text.size() != 1 || text[0] < '0' || text[0] > '9') {
            error = "'builtin:" + what + "' is not a digit from 0 to 9";
            return nullptr;
        }
    } else if (what.rfind("glyph:", 0) == 0) {
        text = what.substr(6);
    } else {
        error = "there is no built-in mesh 'builtin:" + what + "'";
        return nullptr;
    }
    size_t len = 0;
    char32_t cp = DecodeUtf8(text, &len);
    // The decoded character must use up the whole text, so "glyph:AB" is refused with one
    // character left over.
    if (cp == 0 || len != text.size()) {
        error = "'builtin:" + what + "' must name exactly one character";
        return nullptr;
    }
    auto mesh = GlyphMeshes::Get(cp, &error);
    if (!mesh) error = "'builtin:" + what + "': " + error;
    return mesh;
}

// Flattens an array of n-number arrays into one list, so [[1, 2, 3], [4, 5, 6]] with n = 3 gives
// six floats. The list is emptied first, which lets the caller reuse one buffer for all keys. The
// key must exist, as doc is const here.
void ReadVectors(const Json& doc, const char* key, int n, std::vector<float>& out, const std::string& file) {
    const Json& arr = doc[key];
    if (!arr.is_array()) Fail(file, std::string("\"") + key + "\" must be an array");
    out.clear();
    out.reserve(arr.size() * size_t(n));
    for (size_t i = 0; i < arr.size(); ++i) {
        const Json& v = arr[i];
        if (!v.is_array() || v.size() != size_t(n))
            Fail(file, std::string("\"") + key + "\"[" + std::to_string(i) + "] must be an array of " +
                           std::to_string(n) + " numbers");
        for (const Json& c : v) {
            if (!c.is_number())
                Fail(file, std::string("\"") + key + "\"[" + std::to_string(i) + "] must be an array of " +
                               std::to_string(n) + " numbers");
            out.push_back(c.get<float>());
        }
    }
}

}  // namespace

// Checks the structure key by key, then lets Validate compare the arrays with each other. Any
// problem throws, so a mesh that is returned has passed both.
std::shared_ptr<Mesh> ParseMeshFile(const std::string& text, const std::string& file) {
    // Size, NUL bytes, nesting and syntax; the error names the file.
    Json doc = ParseJsonText(text, file);
    if (!doc.is_object()) Fail(file, "a mesh must be a JSON object");
    // Refusing unknown keys turns a misspelt "normal" into an error instead of a mesh with
    // computed normals.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "positions" && it.key() != "normals" && it.key() != "uvs" && it.key() != "triangles")
            Fail(file, "unknown key \"" + it.key() + "\" (expected positions, normals, uvs, triangles)");
    if (!doc.contains("positions")) Fail(file, "\"positions\" is missing");
    if (!doc.contains("triangles")) Fail(file, "\"triangles\" is missing");
    auto mesh = std::make_shared<Mesh>();
    std::vector<float> f;
    ReadVectors(doc, "positions", 3, f, file);
    for (size_t i = 0; i + 2 < f.size(); i += 3) mesh->positions.emplace_back(f[i], f[i + 1], f[i + 2]);
    const Json& tris = doc["triangles"];
    if (!tris.is_array()) Fail(file, "\"triangles\" must be an array of vertex indices");
    for (size_t i = 0; i < tris.size(); ++i) {
        // Negative numbers and anything written with a fraction, even 3.0, are refused.
        if (!tris[i].is_number_unsigned())
            Fail(file,
                 "\"triangles\"[" + std::to_string(i) + "] must be a vertex index (a whole number >= 0)");
        mesh->indices.push_back(tris[i].get<uint32_t>());
    }
    if (doc.contains("normals")) {
        ReadVectors(doc, "normals", 3, f, file);
        for (size_t i = 0; i + 2 < f.size(); i += 3) mesh->normals.emplace_back(f[i], f[i + 1], f[i + 2]);
    }
    if (doc.contains("uvs")) {
        ReadVectors(doc, "uvs", 2, f, file);
        for (size_t i = 0; i + 1 < f.size(); i += 2) mesh->uvs.emplace_back(f[i], f[i + 1]);
    } else {
        // uvs are optional, but Validate wants one per vertex.
        mesh->uvs.assign(mesh->positions.size(), glm::vec2(0));
    }
    // Missing normals are computed, once the indices are known to be valid.
    bool computeNormals = !doc.contains("normals");
    // Placeholders that make the counts agree for Validate; RecalculateNormals replaces them
    // below.
    if (computeNormals) mesh->normals.assign(mesh->positions.size(), glm::vec3(0, 1, 0));
    auto problems = mesh->Validate();
    if (!problems.empty()) {
        std::string all;
        // The first 20 problems and a count: a broken mesh can have one per triangle.
        for (size_t i = 0; i < problems.size() && i < 20; ++i) all += (all.empty() ? "" : "; ") + problems[i];
        if (problems.size() > 20) all += "; and " + std::to_string(problems.size() - 20) + " more";
        Fail(file, all);
    }
    if (computeNormals) mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// Tries built-in names first, then ":low" names, then asset files. The error is written only when
// the result is null, and a cached failure gives its reason again on every call.
std::shared_ptr<const Mesh> RenderAssets::FindMesh(const std::string& name, std::string* error) {
    auto& cache = Cache().meshes;
    auto it = cache.find(name);
    if (it == cache.end()) {
        Cached<Mesh> c;
        const bool low = name.size() > 4 && name.compare(name.size() - 4, 4, ":low") == 0;
        // The shape's name lies between the 8 characters of "builtin:" and the 4 of ":low":
        // "builtin:sphere:low" has 18, so 6 are taken. "builtin:digit:7:low" is no round shape and
        // goes on to the next branch.
        if (name.rfind("builtin:", 0) == 0 && (!low || IsRoundShape(name.substr(8, name.size() - 12)))) {
            c.value = Builtin(name.substr(8), c.error);
        } else if (low) {
            // Any other mesh's far-away version: the mesh with its vertices merged.
            const std::string base = name.substr(0, name.size() - 4);
            std::string why;
            // The call to itself caches the full mesh under its own name as well. That insertion
            // may rehash the map and invalidate iterators, so the iterator is set afresh by the
            // emplace below.
            if (std::shared_ptr<const Mesh> full = FindMesh(base, &why)) c.value = shapes::Coarser(*full);
            else c.error = "mesh '" + name + "' has no mesh to simplify: " + why;
        } else if (AssetDatabase::Locate(name).empty()) {
            c.error = "mesh '" + name + "' was not found";
        } else {
            c.value = AssetDatabase::Load<Mesh>(name);
            if (!c.value)
                c.error = "mesh '" + name + "' could not be loaded (" + AssetDatabase::Locate(name) + ")";
        }
        // Reached only on a cache miss, so each bad name is logged once until the cache is
        // cleared.
        if (!c.value) LogError("render: " + c.error + "; renderers using it draw nothing");
        it = cache.emplace(name, std::move(c)).first;
    }
    if (!it->second.value && error) *error = it->second.error;
    return it->second.value;
}

// Works like FindMesh but without built-in names. It returns null on failure and leaves it to the
// caller to put the default material in its place.
std::shared_ptr<const Material> RenderAssets::FindMaterial(const std::string& name, std::string* error) {
    auto& cache = Cache().materials;
    auto it = cache.find(name);
    if (it == cache.end()) {
        Cached<Material> c;
        if (AssetDatabase::Locate(name).empty()) {
            c.error = "material '" + name + "' was not found";
        } else {
            c.value = AssetDatabase::Load<Material>(name);
            if (!c.value)
                c.error = "material '" + name + "' could not be loaded (" + AssetDatabase::Locate(name) + ")";
        }
        if (!c.value) LogError("render: " + c.error + "; the default material is used instead");
        it = cache.emplace(name, std::move(c)).first;
    }
    if (!it->second.value && error) *error = it->second.error;
    return it->second.value;
}

// Forgets failures too, so a file that was missing is looked for again. Assets still in use live
// on through their shared pointers, and a MeshRenderer keeps what it has resolved until its name
// changes.
void RenderAssets::ClearCache() {
    Cache().meshes.clear();
    Cache().materials.clear();
}

}  // namespace td
