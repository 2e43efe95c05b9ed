/*
 * Keeps the script commands by name and turns script text into a list of lines sorted by time.
 * Each line is checked against the table as it is read, so the commands must be registered before
 * Parse is called. Parsing calls a command's validate but not its run.
 */
#include "engine/core/script_commands.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "engine/core/text_limits.h"

namespace td {
namespace {
std::map<std::string, ScriptCommand>& Table() {
    static std::map<std::string, ScriptCommand> t;
    return t;
}
}  // namespace

bool ScriptCommands::Register(ScriptCommand command) {
    std::string name = command.name;
    // Registering a name again overwrites the entry in place, so a pointer got earlier from Find
    // then shows the new command.
    Table()[name] = std::move(command);
    return true;
}

const ScriptCommand* ScriptCommands::Find(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : &it->second;
}

std::vector<std::string> ScriptCommands::Names() {
    std::vector<std::string> n;
    // The map is ordered, so the names come out sorted.
    for (auto& [k, v] : Table()) n.push_back(k);
    return n;
}

bool ScriptCommands::IsNumber(const std::string& s, double* out) {
    double v = 0;
    if (!ParseFiniteNumber(s, v)) return false;
    if (out) *out = v;
    return true;
}

bool ScriptCommands::Parse(const std::string& text, std::vector<ScriptLine>& out, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Earlier contents are dropped at once. After a failure out holds the lines before the bad
    // one, not yet sorted.
    out.clear();
    while (std::getline(in, raw)) {
        ++lineNo;
        // The cut ignores word boundaries: "1.5 jump#x" leaves "1.5 jump", so no argument can
        // contain '#'.
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
        std::istringstream words(raw);
        std::vector<std::string> parts;
        for (std::string w; words >> w;) parts.push_back(w);
        // Blank and comment lines are skipped after being counted, so the reported numbers match
        // the text.
        if (parts.empty()) continue;
        auto fail = [&](const std::string& problem) {
            error = "line " + std::to_string(lineNo) + ": " + problem;
            return false;
        };
        ScriptLine line;
        line.lineNumber = lineNo;
        if (!IsNumber(parts[0], &line.time) || line.time < 0)
            return fail("'" + parts[0] + "' is not a time in seconds");
        if (parts.size() < 2) return fail("a command is missing after the time");
        line.command = parts[1];
        line.args.assign(parts.begin() + 2, parts.end());
        const ScriptCommand* cmd = Find(line.command);
        if (!cmd) return fail("unknown command '" + line.command + "'");
        int n = int(line.args.size());
        if (n < cmd->minArgs || n > cmd->maxArgs)
            return fail("'" + line.command + "' takes " + (cmd->usage.empty() ? cmd->name : cmd->usage));
        if (cmd->validate) {
            std::string problem = cmd->validate(line.args);
            if (!problem.empty()) return fail(problem);
        }
        out.push_back(std::move(line));
    }
    // Lines may be written in any time order. The stable sort keeps lines with equal times in the
    // order of the script.
    std::stable_sort(out.begin(), out.end(), [](const ScriptLine& a, const ScriptLine& b) { return a.time < b.time; });
    return true;
}

}  // namespace td
