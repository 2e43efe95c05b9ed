// Reading the saved JSON records (the progress record, the application record) without losing
// anything. The game always writes complete records, but a text from an older build, a hand
// edit or a damaged store may be malformed or have members missing, extra or of the wrong kind.
// Then every readable member is taken, the rest keep their fresh values, an error naming the
// preference key is logged, and the text as it was stored is kept under a backup key:
// key + "_backup", and for a later, different unreadable text key + "_backup_2" up to
// key + "_backup_9". A text already kept in one of them is not kept twice (the same damaged
// record read at every start takes one slot); with all slots taken the earlier backups win.
#pragma once
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace td {

using SavedJson = nlohmann::ordered_json;

// Collects what is wrong with one record while its members are read.
class SavedRecordReader {
  public:
    // object may be null or not an object; then every read leaves the field as it is.
    SavedRecordReader(const SavedJson* object, std::string prefix, std::vector<std::string>& problems);

    void Int(const char* name, int32_t& field);
    void Float(const char* name, float& field);
    void Bool(const char* name, bool& field);
    void Text(const char* name, std::string& field);
    void IntList(const char* name, std::vector<int32_t>& field);
    // The member if it is an array, else nullptr (missing or not a list is a problem).
    const SavedJson* Array(const char* name);
    // Notes every member that was not read as extra.
    void Finish();

    void Problem(const std::string& text) { m_problems.push_back(m_prefix + text); }

  private:
    const SavedJson* Member(const char* name);

    const SavedJson* m_object;
    std::string m_prefix;
    std::vector<std::string>& m_problems;
    std::vector<std::string> m_read;
};

// Parses text as a JSON object; a null value, with the problem noted, when it is not one.
SavedJson ParseSavedObject(const std::string& text, std::vector<std::string>& problems);
// Limits of a stored record's text (docs/data.md); past them it is unreadable.
constexpr size_t kMaxSavedRecordBytes = 1 << 20;
constexpr size_t kMaxSavedRecordNesting = 16;

// The stored text under key; present=false when the key is absent. A value stored as an
// integer is handed back as its digits with a problem noted.
struct SavedText {
    bool present = false;
    std::string text;
};
SavedText ReadSavedText(const std::string& key, std::vector<std::string>& problems);

// Keeps text under the first free backup key of key (or finds it already kept there); returns
// that key, or "" when every slot holds another text.
std::string KeepUnreadableText(const std::string& key, const std::string& text);

// Logs the problems of the record under key as one error line and keeps its text.
void ReportUnreadableRecord(const std::string& key, const std::string& text,
                            const std::vector<std::string>& problems);

}  // namespace td
