// The headless state dump (`tallydash sim --state`): one JSON object to which each subsystem
// adds its part under its own key. Providers are registered once (static registration) and
// called when the dump is taken.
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

#define TD_STATE_PROVIDER(Key, Fn) \
    [[maybe_unused]] static const bool td_state_provider_##Fn = ::td::StateDump::AddProvider(Key, Fn)

}  // namespace td
