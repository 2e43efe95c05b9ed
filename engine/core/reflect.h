// The component registry. Each component type declares its fields once:
//
//     template <class L> static void DeclareFields(L& f) {
//         Super::DeclareFields(f);
//         f("speed", &Player::speed)("target", &Player::target);
//     }
//
// and that one declaration serves scene/template loading (JSON), Instantiate (copy with
// references remapped into the copy) and the state dump. Supported field types: bool, int,
// float, double, std::string, enums (as int), glm vec2/3/4, glm::quat (Euler degrees),
// Ref<GameObject>, Ref<Transform>, Ref<AnyComponent>, and std::vector of any of these.
//
// This header only names the JSON types, so every component header can include it cheaply; how
// each field type is read, written and copied, and ComponentRegistry::Add, are in
// engine/core/field_codecs.h, which only the modules' install functions and the loaders include.
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/gameobject.h"

namespace td {

using Json = nlohmann::ordered_json;

// A file that cannot be built: the message names the file, the object path and the field.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a JSON reference string becomes an object while a file is built.
struct LoadContext {
    std::string file;
    std::string objectPath;
    std::string field;
    // Resolves "path" relative to the file's root; nullptr when the path names nothing.
    std::function<GameObject*(const std::string&)> resolvePath;
    // References are resolved after every object of the file exists.
    std::vector<std::function<void()>> fixups;
    [[noreturn]] void Fail(const std::string& problem) const;
};

// Maps handles inside a copied hierarchy to their copies; outside handles stay as they are.
struct RemapContext {
    std::unordered_map<ObjectHandle, ObjectHandle, ObjectHandleHash> map;
    ObjectHandle Remap(ObjectHandle h) const {
        auto it = map.find(h);
        return it == map.end() ? h : it->second;
    }
};

struct DumpContext {
    // Scene path of a referenced object for the dump.
    std::function<std::string(const Object*)> pathOf;
};

template <class V, class = void>
struct FieldCodec;

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> load;
    // Writes the field's value into out.
    std::function<void(const Component&, DumpContext&, Json&)> dump;
    std::function<void(const Component&, Component&, const RemapContext&)> copy;
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(const std::string& n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
};

template <class T>
class FieldList {
public:
    explicit FieldList(std::vector<FieldInfo>& out) : m_out(out) {}
    // Declares one field; defined in engine/core/field_codecs.h.
    template <class C, class V>
    FieldList& operator()(const char* name, V C::*member);

private:
    std::vector<FieldInfo>& m_out;
};

class ComponentRegistry {
public:
    static void Register(ComponentType type);
    static const ComponentType* Find(const std::string& name);
    static const ComponentType* Find(std::type_index type);
    static const std::vector<const ComponentType*>& All();

    // Puts T in the registry under its type name, the name scene and template files use. Each
    // module's install function calls it for the module's types; adding a type again is a no-op.
    // Defined in engine/core/field_codecs.h, which an install function includes.
    template <class T>
    static bool Add();
};

// Copies the declared fields of src into dst (same type), remapping references.
void CopyFields(const Component& src, Component& dst, const RemapContext& remap);
// The declared fields of a component as a JSON object.
Json DumpFields(const Component& c, DumpContext& ctx);

}  // namespace td
