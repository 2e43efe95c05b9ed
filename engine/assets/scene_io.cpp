/*
 * Builds object hierarchies from JSON scene and template files, and dumps live objects back to
 * JSON. The text is checked and parsed, then one Builder per file walks the tree, creating each
 * object, then its components, then its children. An included template is loaded through the asset
 * database, which runs this same build for that file, and is then cloned into place. References
 * wait as fixups in the load context until the whole file is built, because they may point at
 * objects further down. A failure at any step throws, and the roots made so far are destroyed;
 * only BuildScene puts finished roots into the running scene.
 */
#include "engine/assets/scene_io.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/asset_database.h"
#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/text_limits.h"
#include "engine/core/world.h"

namespace td {

Json ReadJsonFile(const std::string& file) {
    std::string text, why;
    if (!AssetDatabase::ReadFile(file, text, &why)) throw SceneError(file + ": cannot be read: " + why);
    return ParseJsonText(text, file);
}

Json ParseJsonText(const std::string& text, const std::string& file) {
    // Runs before the parser, so text that breaks the limits never reaches it.
    if (std::string problem = CheckJsonText(text); !problem.empty())
        throw SceneError(file + ": not valid JSON: " + problem);
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        // Syntax errors and numbers past a double's range ("1e9999"). The reader's message
        // quotes the bytes it stopped at, which may not be UTF-8.
        throw SceneError(file + ": not valid JSON: " + ValidUtf8(e.what()));
    }
}

namespace {

// Objects in a built hierarchy and how many levels it has below its root.
void Measure(const GameObject* go, size_t& count, int& depth, int level = 0) {
    // The root is level 0: a lone object gives count 1 and depth 0, a chain of three gives 3 and
    // 2. Both results accumulate, so the caller starts them at zero.
    ++count;
    depth = std::max(depth, level);
    for (auto& c : go->children()) Measure(c.get(), count, depth, level + 1);
}

// State of one file's build. ctx holds the object path and field that Fail puts in its message, so
// they are set before each step that can fail. The code relies on Fail throwing: what follows a
// call uses the checked value without testing it again.
struct Builder {
    World& world;
    LoadContext ctx;
    bool scene;
    std::vector<GameObject*> roots;
    size_t objects = 0;

    // Every object of the file counts, copies of templates included, so a file cannot grow past
    // the limit by including a large template many times.
    void Count(size_t n, int depth) {
        // With 4990 objects counted, including a template of 20 makes 5010 and fails, before the
        // copy is made.
        objects += n;
        if (objects > kMaxObjectsPerFile)
            ctx.Fail("more than " + std::to_string(kMaxObjectsPerFile) + " objects in one file (the limit)");
        if (depth > kMaxObjectDepth)
            ctx.Fail("objects nested more than " + std::to_string(kMaxObjectDepth) + " levels deep (the limit)");
    }

    // Finds the object a reference names; an empty or unknown path gives null. In a template "."
    // is the root and other paths start below it, without the root's name.
    GameObject* Resolve(const std::string& path) {
        if (path.empty()) return nullptr;
        if (!scene) {
            if (roots.empty()) return nullptr;
            if (path == ".") return roots[0];
            return roots[0]->FindChild(path);
        }
        // In a scene the first segment names a root and the rest is looked up beneath it:
        // "Track/Lane/Sign" splits into "Track" and "Lane/Sign".
        std::string first = path.substr(0, path.find('/'));
        std::string rest = path.find('/') == std::string::npos ? "" : path.substr(path.find('/') + 1);
        auto pick = [&](GameObject* r) -> GameObject* {
            if (r->name() != first) return nullptr;
            return rest.empty() ? r : r->FindChild(rest);
        };
        // Roots may share a name: when one lacks the child, pick returns null and the next root is
        // tried. This file's roots come before those already in the world, so a new object wins
        // over a kept one.
        for (GameObject* r : roots)
            if (auto* g = pick(r)) return g;
        // Objects kept from the previous scene can be referenced by name too.
        for (auto& r : world.roots())
            if (auto* g = pick(r.get())) return g;
        return nullptr;
    }

    // An absent key leaves that part of the transform alone, so a template copy keeps its own
    // value.
    void Transform3(GameObject* go, const Json& o) {
        LoadContext& c = ctx;
        auto vec = [&](const char* key, glm::vec3& out) {
            // Tested first because reading a missing key from a const Json is undefined.
            if (!o.contains(key)) return false;
            c.field = key;
            FieldCodec<glm::vec3>::Load(out, o[key], c);
            c.field.clear();
            return true;
        };
        glm::vec3 v;
        if (vec("position", v)) go->transform()->SetLocalPosition(v);
        if (vec("rotation", v)) go->transform()->SetLocalEulerAngles(v);
        if (vec("scale", v)) go->transform()->SetLocalScale(v);
    }

    // Applies the keys shared by new objects and template copies; on a copy they override what the
    // template set. Name, template, components and children are only accepted here, and Object
    // handles them.
    void Common(GameObject* go, const Json& o) {
        static const char* known[] = {"name", "active", "tag", "layer", "position", "rotation",
                                      "scale", "components", "children", "template"};
        // An unknown key is an error, so a misspelt one is reported instead of being ignored.
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) {
                ctx.field = it.key();
                ctx.Fail("unknown key");
            }
        }
        if (o.contains("tag")) {
            ctx.field = "tag";
            std::string tag;
            FieldCodec<std::string>::Load(tag, o["tag"], ctx);
            go->SetTag(tag);
        }
        if (o.contains("layer")) {
            ctx.field = "layer";
            int layer = 0;
            FieldCodec<int>::Load(layer, o["layer"], ctx);
            if (layer < 0 || layer > 31) ctx.Fail("layer must be 0-31");
            go->SetLayer(layer);
        }
        if (o.contains("active")) {
            ctx.field = "active";
            bool active = true;
            FieldCodec<bool>::Load(active, o["active"], ctx);
            go->SetActive(active);
        }
        ctx.field.clear();
        Transform3(go, o);
    }

    // Builds one entry and, by recursion, everything below it. Parents exist before their
    // children, and parentPath serves only the error messages. A name that is not a string counts
    // as missing.
    GameObject* Object(const Json& o, Transform* parent, const std::string& parentPath, int level = 0) {
        if (!o.is_object()) {
            ctx.objectPath = parentPath;
            ctx.field.clear();
            ctx.Fail("an object entry must be a JSON object");
        }
        std::string name = o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "";
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        ctx.objectPath = path;
        ctx.field.clear();
        GameObject* go = nullptr;
        if (o.contains("template")) {
            if (!o["template"].is_string()) {
                ctx.field = "template";
                ctx.Fail("expected an asset path");
            }
            std::string tpath = o["template"].get<std::string>();
            // This pointer is the only hold this code has on the asset, and it lasts until the end
            // of the block. The objects kept in the scene are the clone, not the asset's own root.
            auto asset = AssetDatabase::Load<TemplateAsset>(tpath);
            if (!asset || !asset->root()) {
                ctx.field = "template";
                std::string why = AssetDatabase::ImportError(tpath);
                ctx.Fail("no template at '" + tpath + "'" + (why.empty() ? "" : " (" + why + ")"));
            }
            size_t count = 0;
            int depth = 0;
            Measure(asset->root(), count, depth);
            // Depth is measured from the file's root: a template two levels deep, included at
            // level 3, reaches level 5.
            Count(count, level + depth);
            go = world.CloneDetached(asset->root(), parent);
            // Without a name of its own the copy keeps the template's, and the path is rebuilt so
            // that later errors name the object as it is called.
            if (!name.empty()) go->SetName(name);
            else path = parentPath.empty() ? go->name() : parentPath + "/" + go->name();
            ctx.objectPath = path;
        } else {
            if (name.empty()) {
                ctx.field = "name";
                ctx.Fail("every object needs a name");
            }
            Count(1, level);
            go = world.CreateTemplateObject(name, parent);
        }
        // Recorded before anything else can fail, because BuildObjects cleans up through this
        // list. Children are not listed; they hang below their root.
        if (!parent) roots.push_back(go);
        Common(go, o);
        if (o.contains("components")) {
            const Json& comps = o["components"];
            if (!comps.is_array()) {
                ctx.field = "components";
                ctx.Fail("expected an array");
            }
            for (size_t i = 0; i < comps.size(); ++i) {
                ctx.objectPath = path;
                ctx.field = "components[" + std::to_string(i) + "]";
                const Json& cj = comps[i];
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                    ctx.Fail("a component needs a \"type\"");
                std::string typeName = cj["type"].get<std::string>();
                const ComponentType* type = ComponentRegistry::Find(typeName);
                if (!type) ctx.Fail("unknown component type '" + typeName + "'");
                // Each entry creates a new component. Nothing here looks for one the template
                // brought along, so an entry cannot be used to edit such a component.
                Component* c = go->AttachComponent(type->create());
                for (auto it = cj.begin(); it != cj.end(); ++it) {
                    if (it.key() == "type") continue;
                    ctx.field = typeName + "." + it.key();
                    // Not looked up as a field: it goes through SetEnabled, and so works for every
                    // component type.
                    if (it.key() == "enabled") {
                        bool en = true;
                        FieldCodec<bool>::Load(en, it.value(), ctx);
                        c->SetEnabled(en);
                        continue;
                    }
                    const FieldInfo* f = type->FindField(it.key());
                    if (!f) ctx.Fail("unknown field");
                    f->load(*c, it.value(), ctx);
                }
            }
            ctx.field.clear();
        }
        if (o.contains("children")) {
            const Json& kids = o["children"];
            if (!kids.is_array()) {
                ctx.field = "children";
                ctx.Fail("expected an array");
            }
            // Children of a template copy are added under it, next to those the template already
            // has. Each call moves ctx.objectPath on, so it no longer names this object
            // afterwards.
            for (auto& k : kids) Object(k, go->transform(), path, level + 1);
        }
        return go;
    }
};

}  // namespace

// Returns the roots in file order, not yet in the running scene. On failure the caller gets the
// exception and no objects.
std::vector<GameObject*> BuildObjects(World& world, const Json& doc, const std::string& file, bool scene) {
    Builder b{world, {}, scene, {}};
    b.ctx.file = file;
    // Captures the builder by reference, so the resolver must not be used after this function
    // returns; the fixups run while b is still alive.
    b.ctx.resolvePath = [&b](const std::string& p) { return b.Resolve(p); };
    try {
        if (!doc.is_object()) b.ctx.Fail(scene ? "a scene file is {\"objects\": [...]}" : "a template file is {\"root\": {...}}");
        if (scene) {
            if (!doc.contains("objects") || !doc["objects"].is_array()) b.ctx.Fail("a scene file needs an \"objects\" array");
            for (auto& o : doc["objects"]) b.Object(o, nullptr, "");
        } else {
            if (!doc.contains("root")) b.ctx.Fail("a template file needs a \"root\" object");
            b.Object(doc["root"], nullptr, "");
        }
        // Must come after the whole tree is built: a fixup run earlier could miss an object that
        // appears later in the file. It stays inside the try, so a fixup that throws also cleans
        // up.
        for (auto& fix : b.ctx.fixups) fix();
    } catch (...) {
        // Takes down half-built hierarchies from their roots; without this they would stay behind
        // in the template space.
        for (GameObject* r : b.roots) world.DestroyImmediate(r);
        throw;
    }
    return b.roots;
}

GameObject* BuildTemplate(World& world, const Json& doc, const std::string& file) {
    auto roots = BuildObjects(world, doc, file, false);
    return roots.empty() ? nullptr : roots[0];
}

void BuildScene(World& world, const std::string& file) {
    Json doc = ReadJsonFile(file);
    auto roots = BuildObjects(world, doc, file, true);
    std::vector<ObjectHandle> handles;
    // Adding a root wakes it, and its code may destroy another root of this file. Handles are
    // taken up front so that a destroyed root resolves to null and is skipped, where a raw pointer
    // would dangle.
    for (auto* r : roots) handles.push_back(r->Handle());
    for (ObjectHandle h : handles)
        if (auto* r = static_cast<GameObject*>(HandleTable::Resolve(h))) world.AddToScene(r);
}

namespace {
// Writes one object and recurses into its children. Rotation, scale, tag and layer are not
// written, so loading a dump does not restore the object in full.
void DumpRec(const GameObject* go, Json& out, DumpContext& ctx) {
    out["name"] = go->name();
    out["active"] = go->activeSelf();
    auto p = go->transform()->localPosition();
    out["position"] = Json::array({p.x, p.y, p.z});
    Json comps = Json::array();
    for (auto& c : go->components()) {
        // The transform is also in the component list; its local position is already written
        // above.
        if (c.get() == go->transform()) continue;
        Json cj = DumpFields(*c, ctx);
        // Set after the fields, so the type name wins if a field is called "type" too.
        cj["type"] = c->TypeName();
        comps.push_back(std::move(cj));
    }
    if (!comps.empty()) out["components"] = std::move(comps);
    if (!go->children().empty()) {
        Json kids = Json::array();
        for (auto& ch : go->children()) {
            Json k = Json::object();
            DumpRec(ch.get(), k, ctx);
            kids.push_back(std::move(k));
        }
        out["children"] = std::move(kids);
    }
}
}  // namespace

// A null object gives an empty JSON object. References are written as text: an object as its path,
// a component as path and type, such as "Track/Lane:Sign", and anything else as "?".
Json DumpObject(const GameObject* go) {
    DumpContext ctx;
    ctx.pathOf = [](const td::Object* o) -> std::string {
        if (auto* g = dynamic_cast<const GameObject*>(o)) return g->transform()->Path();
        if (auto* c = dynamic_cast<const Component*>(o)) return c->transform()->Path() + ":" + c->TypeName();
        return "?";
    };
    Json out = Json::object();
    if (go) DumpRec(go, out, ctx);
    return out;
}

}  // namespace td
