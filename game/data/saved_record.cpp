/*
 * Reads stored JSON records leniently: what fits is taken, and what does not is described in a
 * problem list owned by the caller. ReadSavedText fetches the text, ParseSavedObject turns it into
 * an object, and SavedRecordReader copies members into fields. If problems were gathered,
 * ReportUnreadableRecord backs up the original text through KeepUnreadableText and logs one line.
 * Finish must come after the member reads, because it compares the object with the names asked for
 * so far.
 */
#include "game/data/saved_record.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/text_limits.h"
#include "engine/prefs/player_prefs.h"

namespace td {

// Lowering this would hide texts already kept in the higher slots from the duplicate check.
constexpr int kBackupSlots = 9;

namespace {
// Writes out only on success, so callers may pass the real field directly. A number of the float
// kind, such as 3.0, is refused even though it is whole.
bool ToInt32(const SavedJson& v, int32_t& out) {
    // Tested first because is_number_integer is also true for unsigned values. Read as int64_t,
    // 18446744073709551615 would turn into -1 and pass the range check below.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int32_t>::max())) return false;
        out = int32_t(u);
        return true;
    }
    if (!v.is_number_integer()) return false;
    int64_t n = v.get<int64_t>();
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return false;
    out = int32_t(n);
    return true;
}
}  // namespace

// The object and the problem list are borrowed and must outlive the reader. With a null object
// Member returns before noting anything, so a record that failed to parse does not also list all
// its members as missing.
SavedRecordReader::SavedRecordReader(const SavedJson* object, std::string prefix,
                                     std::vector<std::string>& problems)
    : m_object(object && object->is_object() ? object : nullptr),
      m_prefix(std::move(prefix)),
      m_problems(problems) {}

const SavedJson* SavedRecordReader::Member(const char* name) {
    if (!m_object) return nullptr;
    // Noted before the lookup and the type check, so a member of the wrong kind is reported once
    // and not again by Finish as unknown.
    m_read.emplace_back(name);
    auto it = m_object->find(name);
    if (it == m_object->end()) {
        Problem(std::string("missing member \"") + name + "\"");
        return nullptr;
    }
    return &*it;
}

void SavedRecordReader::Int(const char* name, int32_t& field) {
    const SavedJson* v = Member(name);
    if (!v) return;
    if (ToInt32(*v, field)) return;
    Problem(std::string("member \"") + name + "\" is not a 32-bit integer");
}

void SavedRecordReader::Float(const char* name, float& field) {
    const SavedJson* v = Member(name);
    if (!v) return;
    // Integers count as numbers too, so a stored 3 is accepted for a float field.
    if (v->is_number()) {
        field = v->get<float>();
        return;
    }
    Problem(std::string("member \"") + name + "\" is not a number");
}

void SavedRecordReader::Bool(const char* name, bool& field) {
    const SavedJson* v = Member(name);
    if (!v) return;
    if (v->is_boolean()) {
        field = v->get<bool>();
        return;
    }
    Problem(std::string("member \"") + name + "\" is not true or false");
}

void SavedRecordReader::Text(const char* name, std::string& field) {
    const SavedJson* v = Member(name);
    if (!v) return;
    if (v->is_string()) {
        field = v->get<std::string>();
        return;
    }
    Problem(std::string("member \"") + name + "\" is not a text");
}

void SavedRecordReader::IntList(const char* name, std::vector<int32_t>& field) {
    const SavedJson* v = Member(name);
    if (!v) return;
    // Elements gather in a local list so that one bad element leaves the whole field unchanged:
    // [1, "x", 3] does not store a lone 1. An empty array is valid and empties the field.
    std::vector<int32_t> list;
    bool ok = v->is_array();
    if (ok) {
        for (const auto& e : *v) {
            int32_t n = 0;
            if (!ToInt32(e, n)) {
                ok = false;
                break;
            }
            list.push_back(n);
        }
    }
    if (!ok) {
        Problem(std::string("member \"") + name + "\" is not a list of integers");
        return;
    }
    field = std::move(list);
}

const SavedJson* SavedRecordReader::Array(const char* name) {
    const SavedJson* v = Member(name);
    if (!v) return nullptr;
    // The pointer leads into the parsed record and lasts only as long as it does; the elements are
    // not checked here.
    if (v->is_array()) return v;
    Problem(std::string("member \"") + name + "\" is not a list");
    return nullptr;
}

void SavedRecordReader::Finish() {
    if (!m_object) return;
    for (auto it = m_object->begin(); it != m_object->end(); ++it)
        if (std::find(m_read.begin(), m_read.end(), it.key()) == m_read.end())
            Problem("unknown member \"" + it.key() + "\"");
}

SavedJson ParseSavedObject(const std::string& text, std::vector<std::string>& problems) {
    // A record is a few hundred bytes; a stored text past these limits is damaged, not progress.
    if (text.size() > kMaxSavedRecordBytes) {
        problems.emplace_back("larger than " + std::to_string(kMaxSavedRecordBytes) + " bytes");
        return SavedJson();
    }
    // Runs before the parse, so text nested too deeply is refused before a tree is built from it.
    if (std::string problem = CheckJsonText(text, kMaxSavedRecordNesting); !problem.empty()) {
        problems.emplace_back("not valid JSON (" + problem + ")");
        return SavedJson();
    }
    // The false argument turns exceptions off; a syntax error comes back as a discarded value
    // instead.
    SavedJson j = SavedJson::parse(text, nullptr, false);
    if (j.is_discarded()) {
        problems.emplace_back("not valid JSON");
        return SavedJson();
    }
    if (!j.is_object()) {
        problems.emplace_back("not a JSON object");
        return SavedJson();
    }
    return j;
}

SavedText ReadSavedText(const std::string& key, std::vector<std::string>& problems) {
    SavedText out;
    std::optional<PrefEntry> entry = PlayerPrefs::store().Get(key);
    // An absent key is no problem: present stays false, which lets the caller start fresh without
    // a report.
    if (!entry) return out;
    out.present = true;
    if (entry->isInt) {
        out.text = std::to_string(entry->number);
        problems.emplace_back("stored as an integer, not a text");
    } else {
        out.text = entry->text;
    }
    return out;
}

// Slots are tried in order, ending at the first that is free or already holds this text. Slots
// past a free one are not searched.
std::string KeepUnreadableText(const std::string& key, const std::string& text) {
    for (int slot = 1; slot <= kBackupSlots; ++slot) {
        std::string backupKey = key + "_backup" + (slot == 1 ? std::string() : "_" + std::to_string(slot));
        std::optional<PrefEntry> existing = PlayerPrefs::store().Get(backupKey);
        if (!existing) {
            PlayerPrefs::SetString(backupKey, text);
            // Flushed at once, so the copy is in the store before the caller goes on to save over
            // the original.
            PlayerPrefs::Save();
            return backupKey;
        }
        // An entry stored as an integer never matches, but it still occupies its slot.
        if (!existing->isInt && existing->text == text) return backupKey;
    }
    return "";
}

void ReportUnreadableRecord(const std::string& key, const std::string& text,
                            const std::vector<std::string>& problems) {
    constexpr size_t kListed = 5;
    std::string what;
    for (size_t i = 0; i < problems.size() && i < kListed; ++i) what += (i ? "; " : "") + problems[i];
    // With seven problems, five are listed and "; +2 more" follows.
    if (problems.size() > kListed) what += "; +" + std::to_string(problems.size() - kListed) + " more";
    // The backup comes before the log call because the line names the key it went to, or says that
    // the slots are full.
    std::string backupKey = KeepUnreadableText(key, text);
    std::string kept = backupKey.empty() ? "备份已满, 原文未另存" : "原文已备份到 " + backupKey;
    LogError("存档[" + key + "]读取出错: " + what + "; " + kept);
}

}  // namespace td
