/*
 * Keeps the table of named components behind a function-local static and removes live entries
 * together with their scene objects.
 */
#include "game/frame/singletons.h"

#include <vector>

#include "engine/core/world.h"

namespace td {

std::map<std::string, Ref<BaseBehavior>>& Singletons::m_singletons() {
    static std::map<std::string, Ref<BaseBehavior>> table;
    return table;
}

void Singletons::Destroy(const std::string& name) {
    auto& table = m_singletons();
    auto it = table.find(name);
    if (it == table.end() || !it->second.Alive()) return;
    GameObject* go = it->second->gameObject();
    // Erased before the object dies, so code run by its teardown already finds the name free.
    table.erase(it);
    World::Current().DestroyImmediate(go);
}

void Singletons::Clear() {
    // The names are copied first because Destroy erases from the table being walked.
    std::vector<std::string> names;
    for (auto& [name, comp] : m_singletons()) names.push_back(name);
    for (auto& name : names) Destroy(name);
}

bool Singletons::Has(const std::string& name) {
    auto& table = m_singletons();
    auto it = table.find(name);
    return it != table.end() && it->second.Alive();
}

}  // namespace td
