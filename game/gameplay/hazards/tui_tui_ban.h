// TuiTuiBan: the pushing plate, a number hazard across the road that the player must push to its
// end while it eats the player's number one unit at a time. Its parent also holds a child named
// "box", the place the plate is pushed to.
//
// When the player runs into it (a collision contact; the player is recognised through
// RoadEvents::playerNumber) the plate sends UpdateSpeed(true) and from then on, every frame: moves
// towards the box at a speed that gets it there in m_allTime seconds, flattens in depth as it goes,
// and every m_deCd seconds takes one unit: it shows one less and sends UpdateFontNumnber and
// ThrowOneFontEvent. Spent (shows 0): UpdateSpeed(false), a puff of smoke, the plate is destroyed
// and the run goes on. A player who runs out first loses the run: GameFinish(0, 0) and the plate
// stays with what it has left.
//
// Interval between two units: m_allTime / NpcNumber for plates up to 30, m_speed / NpcNumber above.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <glm/vec3.hpp>

#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "game/gameplay/gates/digit_rig.h"

namespace td {

class TuiTuiBan : public Component {
    TD_COMPONENT(TuiTuiBan, Component)
  public:
    static constexpr const char* kSmokeEffect = "Bundles/NewEffect/Prefab/number_smoke";
    static constexpr float kSmokeTime = 0.8f;

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("NpcNumber", &TuiTuiBan::NpcNumber)("m_allTime", &TuiTuiBan::m_allTime)("GeObj", &TuiTuiBan::GeObj)(
            "ShiObj", &TuiTuiBan::ShiObj)("BaiObj", &TuiTuiBan::BaiObj);
    }

    // Set per plate in the template.
    int NpcNumber = 20;
    float m_allTime = 1.2f;
    Ref<GameObject> GeObj, ShiObj, BaiObj;

    // Run state.
    int CurNumber = 0;
    int PlayNumber = 0;
    glm::vec3 m_fatherPos{0};
    glm::vec3 m_targetPos{0};
    float m_z = 1;
    float m_speed = 0;
    float m_deCd = 0;
    float m_runTime = 0;
    float m_loscalZTime = 0;
    int m_runNumber = 0;
    bool m_isOver = false;
    bool m_isJinRu = false;
    Ref<Transform> m_mainBody;
    glm::vec3 directionOfTravel{0};
    DigitRig::Positions m_geObjList, m_shiObjList, m_baiObjList;

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;

    // Builds the digit maps from the rigs and shows NpcNumber.
    void InitNumber();
    void SetMyNumberShow(int value);

  private:
    void Decrement();
    void Spent(bool withSmoke);
};

}  // namespace td
