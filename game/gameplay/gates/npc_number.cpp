/*
 * Shows a gate's operation by switching prebuilt models on and off. Start fills the group maps,
 * splits ThisNumber into sign and operand, then hands over to HaveWenHao for "?" or to
 * SetMyNumberShow for a decimal operand. Both of these work on the group maps, so the maps must be
 * filled first. Each lights one display and switches the other two off.
 */
#include "game/gameplay/gates/npc_number.h"

#include <charconv>

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace td {

namespace {

void SetIfDifferent(GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
}

// Element i of the group is on exactly when i == digit.
void ShowDigit(const NpcNumber::Groups& groups, int group, int digit) {
    auto it = groups.find(group);
    if (it == groups.end()) return;
    for (size_t i = 0; i < it->second.size(); ++i) SetIfDifferent(it->second[i].Get(), int(i) == digit);
}

// The model named after the sign is on, the others off.
void ShowSign(const NpcNumber::Groups& groups, int group, const std::string& fuHao) {
    // When no model bears the sign's name, the whole group ends up off.
    auto it = groups.find(group);
    if (it == groups.end()) return;
    for (auto& ref : it->second)
        if (GameObject* go = ref.Get()) SetIfDifferent(go, go->name() == fuHao);
}

void AllOff(const NpcNumber::Groups& groups) {
    for (auto& [k, list] : groups)
        for (auto& ref : list) SetIfDifferent(ref.Get(), false);
}

// Counts decimal digits, with 0 counting as one. Dividing before negating keeps the lowest int
// from overflowing. For 305, v runs 30, 3, 0 and n ends at 3.
int DigitCount(int value) {
    int n = 1;
    for (int v = value < 0 ? -(value / 10) : value / 10; v > 0; v /= 10) ++n;
    return n;
}

}  // namespace

void NpcNumber::CollectGroups(GameObject* root, Groups& out) {
    out.clear();
    if (!root) return;
    Transform* t = root->transform();
    for (int k = 0; k < t->childCount(); ++k) {
        Transform* group = t->GetChild(k);
        // Indexing creates the entry even for a child without models, so group numbers always
        // match child positions.
        auto& list = out[k];
        for (int i = 0; i < group->childCount(); ++i) list.emplace_back(group->GetChild(i)->gameObject());
    }
}

void NpcNumber::Start() {
    m_geObjList.clear();
    m_shiObjList.clear();
    m_baiObjList.clear();
    transform()->SetLocalEulerAngles({5, 0, 0});
    CollectGroups(GeObj.Get(), m_geObjList);
    if (ShiObj.Get()) CollectGroups(ShiObj.Get(), m_shiObjList);
    if (BaiObj.Get()) CollectGroups(BaiObj.Get(), m_baiObjList);

    const std::string fuHao = Sign();
    const std::string operand = Operand();
    if (operand == "?") {
        HaveWenHao(fuHao);
        return;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(operand.data(), operand.data() + operand.size(), value);
    // Parsing stops at the first character that is not part of a number, so the end check is what
    // rejects "5a"; a value too large for int is caught by the error code.
    if (operand.empty() || ec != std::errc() || end != operand.data() + operand.size()) {
        LogError("NpcNumber on '" + gameObject()->name() + "': the gate text '" + ThisNumber +
                 "' has no decimal operand; the gate shows nothing");
        return;
    }
    SetMyNumberShow(fuHao, value);
}

void NpcNumber::SetMyNumberShow(const std::string& fuHao, int value) {
    // Stored before the digit count is looked at, so MyNumber takes the new value even when the
    // display stays as it was.
    MyNumber = value;
    // Negative values map to 0, which has no case and lands in the default branch.
    switch (value < 0 ? 0 : DigitCount(value)) {
        case 1: {
            // The last element of group 0 is the question mark; it is off for a number.
            ShowDigit(m_geObjList, 0, value);
            ShowSign(m_geObjList, 1, fuHao);
            AllOff(m_shiObjList);
            AllOff(m_baiObjList);
            break;
        }
        case 2:
            if (m_shiObjList.empty())
                LogError("NpcNumber on '" + gameObject()->name() +
                         "': a two-digit operand needs the two-digit display");
            ShowDigit(m_shiObjList, 0, value % 10);
            ShowDigit(m_shiObjList, 1, value / 10);
            ShowSign(m_shiObjList, 2, fuHao);
            AllOff(m_geObjList);
            AllOff(m_baiObjList);
            break;
        case 3:
            if (m_baiObjList.empty())
                LogError("NpcNumber on '" + gameObject()->name() +
                         "': a three-digit operand needs the three-digit display");
            // Group 0 holds the ones, so 305 lights 5 in group 0, 0 in group 1 and 3 in group 2.
            ShowDigit(m_baiObjList, 0, value % 10);
            ShowDigit(m_baiObjList, 1, value / 10 % 10);
            ShowDigit(m_baiObjList, 2, value / 100);
            ShowSign(m_baiObjList, 3, fuHao);
            AllOff(m_geObjList);
            AllOff(m_shiObjList);
            break;
        default:
            // Negative operands are not gates; four or more digits keep the display as it is.
            break;
    }
}

void NpcNumber::HaveWenHao(const std::string& fuHao) {
    auto it = m_geObjList.find(0);
    // The emptiness check also protects the subtraction below, since size() - 1 would wrap around
    // for an empty list.
    if (it != m_geObjList.end() && !it->second.empty()) {
        const size_t last = it->second.size() - 1;
        for (size_t i = 0; i < it->second.size(); ++i) SetIfDifferent(it->second[i].Get(), i == last);
    }
    // The sign sits in group 1 of the one-digit display, as it does for a one-digit operand.
    // MyNumber is not touched on this path.
    ShowSign(m_geObjList, 1, fuHao);
    AllOff(m_shiObjList);
    AllOff(m_baiObjList);
}

}  // namespace td
