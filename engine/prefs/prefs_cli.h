// `tallydash prefs list|get|set|delete`: inspecting and editing a profile's stored preferences
// from the command line. The game may be running on the same profile: a change made here is
// kept unless the game itself changes the same key afterwards.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace td {

// list: "key<TAB>kind<TAB>value" per key, kind "string" or "int" (tab, newline, carriage return
// and backslash written as \t \n \r \\). get KEY: the value as it is. set KEY VALUE: a string,
// or a 64-bit integer when `asInt`. delete KEY. Only set creates a store.
// Exit codes: 0 done, 1 key absent or the store cannot be read or written, 2 bad arguments.
int RunPrefsCommand(const std::string& profileDir, const std::string& verb,
                    const std::vector<std::string>& args, bool asInt, std::ostream& out, std::ostream& err);

}  // namespace td
