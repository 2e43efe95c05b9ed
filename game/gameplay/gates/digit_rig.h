// Digit rigs: a number shown by prebuilt digit models. A rig root's children are its digit
// positions (position 0 = ones); each position's children are its digit models, the model at
// index d showing the digit d. A one-digit, a two-digit and a three-digit rig make a display of
// 0 to 999; only the rig matching the number's digit count shows anything. The pushing plate shows
// its number this way (the boss's rigs follow the same scheme).
#pragma once
#include <map>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/ref.h"

namespace td {

struct DigitRig {
    using Positions = std::map<int, std::vector<Ref<GameObject>>>;

    // Position i of root -> that position's models, in child order. Empty for no root.
    static Positions Collect(GameObject* root);
    // Shows value on the rig of its digit count and switches the other two rigs off; a value of
    // four or more digits (or below 0) changes nothing. Only models whose state must change are
    // switched.
    static void Show(const Positions& ge, const Positions& shi, const Positions& bai, int value);
    // The model of each position that is on, -1 where none is (tests, the state dump).
    static std::vector<int> Shown(const Positions& rig);
};

}  // namespace td
