/*
 * Converts between the stored skin string and an ordered list of id and state pairs. Callers Read
 * the list, query or change it, and pass the whole list to Write, which replaces the stored
 * string.
 */
#include "game/data/skin_progress.h"

#include "game/data/user.h"
#include "game/data/utility.h"

namespace td {

std::vector<SkinState> SkinProgress::Parse(std::string_view text) {
    std::vector<SkinState> out;
    for (const std::string& piece : Utility::StrToStrList(text, ';')) {
        std::vector<int32_t> fields = Utility::StrToIntList(piece, '_');
        // "0_3_1" splits into 0, 3, 1 and becomes id 3, state 1. The empty piece after a closing
        // ";" has no fields and is dropped here.
        if (fields.size() < 3) continue;
        out.push_back({fields[1], fields[2]});
    }
    return out;
}

std::vector<SkinState> SkinProgress::Read() {
    return Parse(Utility::GetPrefString(kKey, kDefault));
}

int32_t SkinProgress::NextSkin(const std::vector<SkinState>& entries) {
    for (const SkinState& e : entries)
        if (e.state == 0) return e.id;
    return kNoSkinLeft;
}

bool SkinProgress::IsObtained(const std::vector<SkinState>& entries, int32_t skinId) {
    // The first entry with the id decides, even if a later one repeats it; an unknown id counts as
    // not obtained.
    for (const SkinState& e : entries)
        if (e.id == skinId) return e.state == 1;
    return false;
}

std::string SkinProgress::Format(const std::vector<SkinState>& entries) {
    std::string text;
    for (const SkinState& e : entries)
        text += "0_" + std::to_string(e.id) + "_" + std::to_string(e.state) + ";";
    return text;
}

void SkinProgress::Write(const std::vector<SkinState>& entries) {
    Utility::SetPrefString(kKey, Format(entries));
    User::Instance()->save();
}

}  // namespace td
