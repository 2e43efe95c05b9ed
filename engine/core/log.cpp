/*
 * Passes each log line to the live captures and, if its level reaches the minimum, to one spdlog
 * logger. The logger, the captures and the minimum level sit in a single shared state that is
 * built on first use. Configure swaps the logger for one with the chosen sinks, and Write looks
 * the state up on each call, so the change applies from the next line on.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <mutex>

#include "engine/core/text_limits.h"
#include "engine/core/time.h"

namespace td {
namespace {

struct LogState {
    std::shared_ptr<spdlog::logger> logger;
    // Weak, so this list does not keep a capture alive; Write passes over entries whose capture is
    // gone.
    std::vector<std::weak_ptr<LogCapture>> captures;
    LogLevel minLevel = LogLevel::Info;
};

LogState& State() {
    static LogState s;
    // Lines written before Configure go to the console through this default logger.
    if (!s.logger) {
        auto sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
        s.logger = std::make_shared<spdlog::logger>("td", sink);
        // The pattern prints the message alone, because Write builds its own prefix from the frame
        // count and game time. The logger itself lets every level through; minLevel does the
        // filtering.
        s.logger->set_pattern("%v");
        s.logger->set_level(spdlog::level::trace);
    }
    return s;
}

constexpr size_t kMaxLineBytes = 64 * 1024;

const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

}  // namespace

bool LogCapture::Contains(std::string_view needle) const {
    return std::any_of(records.begin(), records.end(),
                       [&](const LogRecord& r) { return r.text.find(needle) != std::string::npos; });
}
bool LogCapture::Contains(LogLevel level, std::string_view needle) const {
    return std::any_of(records.begin(), records.end(), [&](const LogRecord& r) {
        return r.level == level && r.text.find(needle) != std::string::npos;
    });
}
size_t LogCapture::Count(std::string_view needle) const {
    return size_t(std::count_if(records.begin(), records.end(),
                                [&](const LogRecord& r) { return r.text.find(needle) != std::string::npos; }));
}

ScopedLogCapture::ScopedLogCapture() : m_capture(std::make_shared<LogCapture>()) {
    State().captures.push_back(m_capture);
}
ScopedLogCapture::~ScopedLogCapture() {
    auto& caps = State().captures;
    caps.erase(std::remove_if(caps.begin(), caps.end(),
                              [&](const std::weak_ptr<LogCapture>& w) {
                                  auto p = w.lock();
                                  // Expired entries are dropped along with this one, so the list
                                  // does not grow with dead captures.
                                  return !p || p == m_capture;
                              }),
               caps.end());
}

namespace logging {

// Opening the file is the real test, so a missing file is created, empty, as a side effect. An
// empty path or "-" names no file and passes; why is set only on failure.
bool CheckTarget(const std::string& filePath, std::string& why) {
    if (filePath.empty() || filePath == "-") return true;
    struct stat st;
    // A failed stat is not yet an error: the file may simply not exist, and the open below either
    // creates it or gives the reason.
    if (stat(filePath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file";
        return false;
    }
    // Append, so that looking does not empty a log someone still reads; Configure truncates it.
    int fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool Configure(bool console, const std::string& filePath, LogLevel minLevel) {
    auto& s = State();
    std::vector<spdlog::sink_ptr> sinks;
    bool ok = true;
    std::string why;
    if (console || filePath == "-") sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    if (!filePath.empty() && filePath != "-") {
        if (!CheckTarget(filePath, why)) {
            ok = false;
        } else {
            try {
                // The true truncates the file, so each successful Configure starts the log afresh.
                sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(filePath, true));
            } catch (const std::exception& e) {
                ok = false;
                why = e.what();
            }
        }
        // With the file refused and no console asked for, this gives the error line below
        // somewhere to go.
        if (!ok && !console) sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    }
    s.logger = std::make_shared<spdlog::logger>("td", sinks.begin(), sinks.end());
    s.logger->set_pattern("%v");
    s.logger->set_level(spdlog::level::trace);
    // Flushes after every line, so the last lines before a crash are already handed to the system.
    s.logger->flush_on(spdlog::level::trace);
    s.minLevel = minLevel;
    // Must come after the new logger is in place, as Write sends the line through it.
    if (!ok) Write(LogLevel::Error, "log: cannot write '" + filePath + "' (" + why + "); logging to the console");
    return ok;
}

void SetMinLevel(LogLevel level) { State().minLevel = level; }

void Flush() {
    if (State().logger) State().logger->flush();
}

void Write(LogLevel level, std::string_view text) {
    auto& s = State();
    // Log lines quote file contents and store rows; a damaged byte is replaced, so that every
    // line of the log is UTF-8 and can be read back by any tool. One line is at most 64 KB.
    std::string clean = ValidUtf8(text.size() > kMaxLineBytes ? Abbreviate(text, kMaxLineBytes) : text);
    text = clean;
    // Captures are served before the level check, so they also record lines below minLevel, such
    // as Debug lines at the default Info.
    for (auto& w : s.captures)
        if (auto c = w.lock()) c->records.push_back({level, std::string(text)});
    if (level < s.minLevel) return;
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "[%6llu %8.3f] [%s] ", (unsigned long long)Time::frameCount(),
                  double(Time::time()), LevelName(level));
    // The text goes in as an argument, not as the format string, so braces in it print as they
    // are.
    s.logger->info("{}{}", prefix, text);
}

}  // namespace logging
}  // namespace td
