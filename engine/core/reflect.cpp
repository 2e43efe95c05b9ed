/*
 * Holds the program's table of component types and uses it to copy or dump a component. The
 * object's dynamic type leads to its field list, and each field's stored function does the work,
 * so no concrete component is named here. The jsonio functions wrap the JSON library's calls, so a
 * caller can make do with the forward-declared type.
 */
#include "engine/core/reflect.h"

#include <cassert>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"

namespace td {
namespace {
// types owns the entries through unique_ptr, so the raw pointers in the other containers stay
// valid when the vector grows.
struct Registry {
    std::vector<std::unique_ptr<ComponentType>> types;
    std::map<std::string, const ComponentType*> byName;
    std::unordered_map<std::type_index, const ComponentType*> byType;
    std::vector<const ComponentType*> all;
};
// Built on first use, so registering works even during static initialization.
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

namespace jsonio {
bool IsNull(const Json& j) { return j.is_null(); }
bool IsBool(const Json& j) { return j.is_boolean(); }
bool IsInteger(const Json& j) { return j.is_number_integer(); }
bool IsNumber(const Json& j) { return j.is_number(); }
bool IsString(const Json& j) { return j.is_string(); }
bool IsArray(const Json& j) { return j.is_array(); }
bool GetBool(const Json& j) { return j.get<bool>(); }
int64_t GetInteger(const Json& j) { return j.get<int64_t>(); }
uint64_t GetUnsigned(const Json& j) { return j.get<uint64_t>(); }
float GetFloat(const Json& j) { return j.get<float>(); }
double GetDouble(const Json& j) { return j.get<double>(); }
std::string GetString(const Json& j) { return j.get<std::string>(); }
size_t Size(const Json& j) { return j.size(); }
// The subscript has no range check: i must be below Size(array).
const Json& At(const Json& array, size_t i) { return array[i]; }
void SetNull(Json& out) { out = nullptr; }
void SetBool(Json& out, bool v) { out = v; }
void SetInteger(Json& out, int64_t v) { out = v; }
void SetUnsigned(Json& out, uint64_t v) { out = v; }
void SetFloat(Json& out, double v) { out = v; }
void SetString(Json& out, const std::string& v) { out = v; }
void MakeArray(Json& out) { out = Json::array(); }
// The returned reference lasts until the next Append to the same array, which may move the
// elements.
Json& Append(Json& array) {
    array.push_back(nullptr);
    return array.back();
}
}  // namespace jsonio

// Context that is empty is left out; a full message reads like "a.json: object 'Root/Player':
// field 'speed': problem".
void LoadContext::Fail(const std::string& problem) const {
    std::string msg = file.empty() ? std::string("<memory>") : file;
    if (!objectPath.empty()) msg += ": object '" + objectPath + "'";
    if (!field.empty()) msg += ": field '" + field + "'";
    msg += ": " + problem;
    throw SceneError(msg);
}

void ComponentRegistry::Register(ComponentType type) {
    auto& r = Reg();
    assert(!r.byName.count(type.name) && "component type registered twice");
    auto p = std::make_unique<ComponentType>(std::move(type));
    // The raw pointers are taken before p is moved into types, after which p is null.
    r.byName[p->name] = p.get();
    r.byType[p->type] = p.get();
    r.all.push_back(p.get());
    r.types.push_back(std::move(p));
}

const ComponentType* ComponentRegistry::Find(const std::string& name) {
    auto& r = Reg();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
    auto& r = Reg();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

const std::vector<const ComponentType*>& ComponentRegistry::All() { return Reg().all; }

// The field list comes from src alone, so dst must be of the same type. An unregistered type
// copies nothing.
void CopyFields(const Component& src, Component& dst, const RemapContext& remap) {
    const ComponentType* t = ComponentRegistry::Find(std::type_index(typeid(src)));
    if (!t) return;
    for (auto& f : t->fields) f.copy(src, dst, remap);
}

Json DumpFields(const Component& c, DumpContext& ctx) {
    Json out = Json::object();
    const ComponentType* t = ComponentRegistry::Find(std::type_index(typeid(c)));
    if (!t) return out;
    // out[f.name] first inserts a null for the codec to fill, and the ordered JSON type keeps the
    // fields in declaration order.
    for (auto& f : t->fields) f.dump(c, ctx, out[f.name]);
    return out;
}

}  // namespace td
