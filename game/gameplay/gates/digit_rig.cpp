/*
 * Turns a non-negative number into on and off states of digit models. Collect indexes a rig by
 * child order, Show picks the rig by the length of the decimal text and blanks the other two, and
 * Shown reads the result back from the models, so the displayed value is not stored here.
 */
#include "game/gameplay/gates/digit_rig.h"

#include <string>

#include "engine/core/transform.h"

namespace td {

namespace {

void Set(GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
}

// At position pos the model whose index is digit is on, the others off.
void ShowAt(const DigitRig::Positions& rig, int pos, char digit) {
    auto it = rig.find(pos);
    if (it == rig.end()) return;
    // The bound on i keeps an eleventh or later model off for every digit.
    for (size_t i = 0; i < it->second.size(); ++i) Set(it->second[i].Get(), i < 10 && char('0' + i) == digit);
}

void Off(const DigitRig::Positions& rig) {
    for (auto& [pos, models] : rig)
        for (auto& m : models) Set(m.Get(), false);
}

}  // namespace

DigitRig::Positions DigitRig::Collect(GameObject* root) {
    Positions out;
    if (!root) return out;
    Transform* t = root->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        Transform* pos = t->GetChild(i);
        auto& models = out[i];
        for (int d = 0; d < pos->childCount(); ++d) models.emplace_back(pos->GetChild(d)->gameObject());
    }
    return out;
}

void DigitRig::Show(const Positions& ge, const Positions& shi, const Positions& bai, int value) {
    // Must come before the conversion: the minus sign would count as a digit, making "-5" two
    // characters long.
    if (value < 0) return;
    const std::string text = std::to_string(value);
    switch (text.size()) {
        case 1:
            ShowAt(ge, 0, text[0]);
            Off(shi);
            Off(bai);
            break;
        case 2:
            ShowAt(shi, 0, text[1]);
            ShowAt(shi, 1, text[0]);
            Off(ge);
            Off(bai);
            break;
        case 3:
            // Text runs from the highest digit, positions from the ones: 407 puts 7 at 0, 0 at 1
            // and 4 at 2.
            ShowAt(bai, 0, text[2]);
            ShowAt(bai, 1, text[1]);
            ShowAt(bai, 2, text[0]);
            Off(ge);
            Off(shi);
            break;
        default:
            break;
    }
}

std::vector<int> DigitRig::Shown(const Positions& rig) {
    std::vector<int> out;
    for (auto& [pos, models] : rig) {
        int on = -1;
        for (size_t i = 0; i < models.size(); ++i)
            if (GameObject* m = models[i].Get(); m && m->activeSelf()) on = int(i);
        out.push_back(on);
    }
    return out;
}

}  // namespace td
