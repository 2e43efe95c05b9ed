// NpcNumber: a number gate on the road (layer 14). It stores the gate's operation as text, a sign
// ("+", "-", "x" or "/") followed by a decimal operand or "?", and shows it with 3D models: on its
// first frame it tilts itself back by 5 degrees, collects its model groups and switches on the
// sign and digit models (or the question mark). The player applies the operation when it runs
// through the gate and destroys the gate.
//
// Displays: GeObj (one digit) has group 0 = digit models 0-9 followed by the question-mark model
// (always its last element), group 1 = sign models. ShiObj (two digits): groups 0 and 1 = ones and
// tens digits, group 2 = signs. BaiObj (three digits): groups 0-2 = ones, tens, hundreds, group 3 =
// signs. A sign model is found by its object name, which is the sign itself. A group is a child of
// the display root; its models are the group's children in order.
//
// The operand 0 shows the digit model 0 of the one-digit display (the walk over group 0 leaves
// nothing else on). Operands of four or more digits change nothing.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace td {

class NpcNumber : public Component {
    TD_COMPONENT(NpcNumber, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("ThisNumber", &NpcNumber::ThisNumber)("RandAddMin", &NpcNumber::RandAddMin)(
            "RandAddMax", &NpcNumber::RandAddMax)("GeObj", &NpcNumber::GeObj)("ShiObj", &NpcNumber::ShiObj)(
            "BaiObj", &NpcNumber::BaiObj)("MyNumber", &NpcNumber::MyNumber);
    }

    using Groups = std::map<int, std::vector<Ref<GameObject>>>;

    // The gate's text: sign then operand ("+5", "x2", "+?").
    std::string ThisNumber;
    // Bounds of the random addition of a "+?" gate: lower inclusive, upper exclusive.
    int RandAddMin = 10;
    int RandAddMax = 50;
    // Display roots; ShiObj and BaiObj may be absent.
    Ref<GameObject> GeObj;
    Ref<GameObject> ShiObj;
    Ref<GameObject> BaiObj;
    // The display's model groups, collected on the first frame.
    Groups m_geObjList;
    Groups m_shiObjList;
    Groups m_baiObjList;
    // The operand shown.
    int MyNumber = 1;

    // Shows the sign fuHao with the operand value.
    void SetMyNumberShow(const std::string& fuHao, int value);
    // Shows the sign fuHao with the question mark.
    void HaveWenHao(const std::string& fuHao);

    // The sign and the operand text of ThisNumber.
    std::string Sign() const { return ThisNumber.substr(0, ThisNumber.empty() ? 0 : 1); }
    std::string Operand() const { return ThisNumber.size() > 1 ? ThisNumber.substr(1) : std::string(); }

    void Start() override;

    // Collects the model groups of a display root into out (kept for tests and tools).
    static void CollectGroups(GameObject* root, Groups& out);
};

}  // namespace td
