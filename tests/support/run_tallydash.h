// Running the game's own executable from a scenario test: its exit code and everything it
// printed (standard output and errors together), optionally from another folder and under a
// time limit, and reading back what it wrote.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace td::test {

struct CmdResult {
    int code = -1;  // the exit code; -1 when the process did not exit by itself
    std::string out;
};

// `tallydash ARGS`; from the folder cwd when it is given, and killed after timeoutSeconds when
// that is above 0 (exit 137).
inline CmdResult Tallydash(const std::string& args, const std::filesystem::path& cwd = {}, int timeoutSeconds = 0) {
    std::string cmd;
    if (!cwd.empty()) cmd += "cd '" + cwd.string() + "' && ";
    if (timeoutSeconds > 0) cmd += "timeout -s KILL " + std::to_string(timeoutSeconds) + " ";
    cmd += std::string(TD_TALLYDASH_EXE) + " " + args + " 2>&1";
    CmdResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The whole file, byte for byte ("" when it cannot be read).
inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace td::test
