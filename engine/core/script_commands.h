// Commands of the headless script (`tallydash sim --script FILE`): one line per input,
// "<game seconds> <command> [args]", '#' starts a comment. Subsystems register the commands
// they understand; the script is checked against this table before the run starts, so a
// malformed line is an error naming the line.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace td {

struct ScriptCommand {
    std::string name;
    int minArgs = 0;
    int maxArgs = 0;
    std::string usage;  // "drag DX SECONDS"
    // Checks the arguments before the run; returns an error text or "".
    std::function<std::string(const std::vector<std::string>&)> validate;
    // Runs the command at its time (between frames).
    std::function<void(const std::vector<std::string>&)> run;
};

struct ScriptLine {
    int lineNumber = 0;
    double time = 0;
    std::string command;
    std::vector<std::string> args;
};

class ScriptCommands {
public:
    static bool Register(ScriptCommand command);
    static const ScriptCommand* Find(const std::string& name);
    static std::vector<std::string> Names();
    // Parses a script; on the first bad line returns false with "line N: problem".
    static bool Parse(const std::string& text, std::vector<ScriptLine>& out, std::string& error);
    // Helpers for validators: a finite decimal number (no "inf", "nan", hex or overflow).
    static bool IsNumber(const std::string& s, double* out = nullptr);
};

}  // namespace td
