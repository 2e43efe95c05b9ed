#include "engine/core/reflect.h"

#include <cassert>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace td {
namespace {
struct Registry {
    std::vector<std::unique_ptr<ComponentType>> types;
    std::map<std::string, const ComponentType*> byName;
    std::unordered_map<std::type_index, const ComponentType*> byType;
    std::vector<const ComponentType*> all;
};
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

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

void CopyFields(const Component& src, Component& dst, const RemapContext& remap) {
    const ComponentType* t = ComponentRegistry::Find(std::type_index(typeid(src)));
    if (!t) return;
    for (auto& f : t->fields) f.copy(src, dst, remap);
}

Json DumpFields(const Component& c, DumpContext& ctx) {
    Json out = Json::object();
    const ComponentType* t = ComponentRegistry::Find(std::type_index(typeid(c)));
    if (!t) return out;
    for (auto& f : t->fields) out[f.name] = f.dump(c, ctx);
    return out;
}

}  // namespace td
