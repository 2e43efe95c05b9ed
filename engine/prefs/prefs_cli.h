// `tallydash prefs list|get|set|delete`: inspecting and editing a profile's stored preferences.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace td {

// Exit codes: 0 done, 1 key absent (get/delete), 2 bad arguments.
int RunPrefsCommand(const std::string& profileDir, const std::string& verb, const std::vector<std::string>& args,
                    bool asInt, std::ostream& out, std::ostream& err);

}  // namespace td
