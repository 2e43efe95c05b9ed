// The headless state dump (`tallydash sim --state`): one JSON object to which each subsystem
// adds its part under its own key. Providers are added by the modules' install functions and
// called when the dump is taken, in the order they were first added.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/reflect.h"

namespace td {

class StateDump {
public:
    using Provider = std::function<Json()>;
    // Later registrations under the same key replace earlier ones.
    static bool AddProvider(const std::string& key, Provider provider);
    static Json Collect();

private:
    static std::vector<std::pair<std::string, Provider>>& Providers();
};

}  // namespace td
