// Engine log over spdlog. Every line carries the frame number and game time, never the wall
// clock, so two headless runs with the same inputs log the same bytes. Tests attach a
// capture sink to read what was logged.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace td {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogRecord {
    LogLevel level;
    std::string text;
};

// Collects log lines in memory for tests; attach with ScopedLogCapture.
class LogCapture {
public:
    std::vector<LogRecord> records;
    bool Contains(std::string_view needle) const;
    bool Contains(LogLevel level, std::string_view needle) const;
    size_t Count(std::string_view needle) const;
    void Clear() { records.clear(); }
};

class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    LogCapture& capture() { return *m_capture; }
    LogCapture* operator->() { return m_capture.get(); }

private:
    std::shared_ptr<LogCapture> m_capture;
};

namespace logging {
// Console on/off, optional file (empty path = none, "-" = stdout only). A file that cannot be
// opened (a folder, no permission) leaves the log on the console, says so there, and returns false.
bool Configure(bool console, const std::string& filePath, LogLevel minLevel = LogLevel::Info);
// Whether a log file can be written at the path ("" and "-" always can); the reason when not.
// Commands check their --log option with it before they start.
bool CheckTarget(const std::string& filePath, std::string& why);
void SetMinLevel(LogLevel level);
void Flush();
void Write(LogLevel level, std::string_view text);
}  // namespace logging

inline void Log(std::string_view text) { logging::Write(LogLevel::Info, text); }
inline void LogWarning(std::string_view text) { logging::Write(LogLevel::Warning, text); }
inline void LogError(std::string_view text) { logging::Write(LogLevel::Error, text); }
inline void LogDebug(std::string_view text) { logging::Write(LogLevel::Debug, text); }

}  // namespace td
