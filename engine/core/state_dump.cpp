/*
 * Builds the dump by calling the registered providers in turn, so that one failing with a standard
 * exception costs only its own entry.
 */
#include "engine/core/state_dump.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace td {

std::vector<std::pair<std::string, StateDump::Provider>>& StateDump::Providers() {
    static std::vector<std::pair<std::string, Provider>> p;
    return p;
}

bool StateDump::AddProvider(const std::string& key, Provider provider) {
    for (auto& p : Providers())
        if (p.first == key) {
            // Replacing in place keeps the key's original position.
            p.second = std::move(provider);
            return true;
        }
    Providers().emplace_back(key, std::move(provider));
    return true;
}

Json StateDump::Collect() {
    Json out = Json::object();
    for (auto& [key, fn] : Providers()) {
        try {
            out[key] = fn();
        } catch (const std::exception& e) {
            // The key stays, holding an object with the error text.
            out[key] = Json{{"error", e.what()}};
            LogError("state dump '" + key + "': " + e.what());
        }
    }
    return out;
}

}  // namespace td
