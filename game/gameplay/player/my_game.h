// MyGame: the player, a big 3D number that runs down the road by itself and follows the finger
// sideways. It owns the run: the reset before a level (CSH) and the start (KSYX), steering with
// the model's lean, forward motion through the character mover, the progress message every
// frame, the camera follow, the digit display (one-, two- and three-digit rigs of prebuilt digit
// models that are switched on and off) and its handlers on the message bus. Its contacts with
// gates, obstacles and the finish, and the pieces it throws off, are in my_game_contacts.cpp;
// the skin it wears is in my_game_skin.cpp.
//
// Scene layout the component expects (assets/Scenes/Init2.scene):
//   Player (MyGame, CharacterController)
//     Model (anima: the runner's Animator; this object leans and turns)
//       NumBody (Numbody: scale follows the number; the number body's Animator and the
//                ZhenSendEvent relay whose events refresh the digits)
//         Ge (GeObj: the digit models 0-9)   Shi (ShiObj: ones, tens)   Bai (BaiObj: ones, tens, hundreds)
//     CamAnchor (startPos)   EndCam (endPos)
//   GameCamera (_Camera, with the camera's Animator)
//
// The boss war that follows the finish (formations, progress, result) plugs in through
// WarSteps(); game/gameplay/war/my_game_war.cpp fills them and defines EndAnimator.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/core/reflect.h"
#include "engine/core/task.h"
#include "game/frame/msg_mng.h"
#include "game/gameplay/gates/gate_warmer.h"
#include "game/gameplay/player/run_framing.h"
#include "game/gameplay/road/road_fade.h"

namespace td {

class Animator;
class CharacterController;
class Collider;
class MeshRenderer;
class Ball;
class RunFeedback;

class MyGame : public Component {
    TD_COMPONENT(MyGame, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("isSound", &MyGame::isSound)("isShock", &MyGame::isShock)("MyNumber", &MyGame::MyNumber)(
            "Numbody", &MyGame::Numbody)("GeObj", &MyGame::GeObj)("ShiObj", &MyGame::ShiObj)(
            "BaiObj", &MyGame::BaiObj)("anima", &MyGame::anima)("Beam", &MyGame::Beam)(
            "Thumb", &MyGame::Thumb)("PlayStartPos", &MyGame::PlayStartPos)("EnpPosObj", &MyGame::EnpPosObj)(
            "_Camera", &MyGame::_Camera)("startPos", &MyGame::startPos)("endPos", &MyGame::endPos)(
            "speed", &MyGame::speed)("gravity", &MyGame::gravity)("m_speed", &MyGame::m_speed)(
            "_valueX", &MyGame::_valueX)("npc_Boy", &MyGame::npc_Boy);
    }

    // The player, set at creation.
    static inline Ref<MyGame> instance;

    // Scene fields.
    bool isSound = true;
    bool isShock = true;
    int MyNumber = 1;
    Ref<GameObject> Numbody;
    Ref<GameObject> GeObj, ShiObj, BaiObj;
    Ref<Animator> anima;
    Ref<GameObject> Beam, Thumb;
    Ref<GameObject> PlayStartPos, EnpPosObj;
    Ref<Transform> _Camera;
    Ref<Transform> startPos, endPos;
    float speed = 0.1f;
    float gravity = 0;
    float m_speed = 3;
    int _valueX = 8;
    Ref<Animator> npc_Boy;

    // Run state.
    Ref<Animator> m_numberBodyAnimator;
    Ref<Animator> _cameraAnimator;
    Ref<CharacterController> controller;
    bool isMove = false;
    bool isFollow = false;
    glm::vec3 moveDirection{0};
    float _x = 0;
    float m_lastX = 0;
    float _rot = 0;
    bool _isAnLe = false;
    bool _isChuFa = true;
    float _jianGeTime = 0;
    float m_allJuLi = 0;
    std::vector<Ref<GameObject>> geList;
    std::map<int, std::vector<Ref<GameObject>>> m_shiObjList;
    std::map<int, std::vector<Ref<GameObject>>> m_baiObjList;
    std::vector<Ref<MeshRenderer>> m_reshRendererList;
    std::vector<Ref<GameObject>> HitGameObjList;

    // Skin state.
    int m_curPiFuIndex = 0;
    bool m_is_3 = false;

    // Boss-war state.
    int m_bossHp = 100;
    std::vector<Ref<Ball>> m_blueList;
    int _numberV = 0;
    int _maxNumberV = 0;
    float _lastNumber = 0;
    // The war camera: on from the camera's arrival at the finish until the next reset; the
    // shot it stands at now (eased toward what the crowds need).
    bool m_warFraming = false;
    bool m_warShotSet = false;
    uint64_t m_warFramingFrom = 0;
    glm::vec3 m_warCentre{0};
    float m_warDistance = 0;
    double m_slowUntil = 0;  // the slow moment of the last meeting lasts until then (0: none)
    double m_lastPop = -1;   // when the war's last meeting pop was heard

    // Level flow.
    void CSH();
    void KSYX();
    void XSJS();
    void YCJS();
    void SetMyNumberShow(int value);
    void BFYX(const std::string& name);
    void SZCZ(int skyIndex);

    // Message handlers.
    void UpdateSpeed(Msg& msg);
    void UpdateFontNumnber(Msg& msg);
    void ThrowOneFont(Msg& msg);
    void PlayNumberAnimator(Msg& msg);
    void GetBossHpEvent(Msg& msg);
    void SetVsNumberEvet(Msg& msg);
    void PlayNumberTiaoShiAnimator(Msg& msg);
    void PlayZhuanTiaoShiAnimator(Msg& msg);
    void SetBodyMaterials(Msg& msg);

    // Pieces thrown off the number (red balls lent by the pools).
    Task DeFont();
    Task ThrowAllAround(int count);
    void ThrowMoreFont(int count);

    // Skins.
    void GetHuoDePiFuJinDu();
    void SetPiFu();
    void LinShiPiFu(int id);
    Task YanChiHuanPiFu(int id);

    // The boss war's steps on the player, the result sequence (EndAnimator) among them. The war
    // module sets them; unset, the finish ends with StartBossWar and nothing forms.
    struct WarStepTable {
        std::function<void(MyGame&, bool isMy)> createBallZhenXing;
        std::function<void(MyGame&, int blue, int red)> setVsNumberEvet;
        // The war camera, after all per-frame updates while the war is on screen.
        std::function<void(MyGame&, float dt)> frameWar;
        // A level is being prepared: the war's stage goes back to rest.
        std::function<void(MyGame&)> resetStage;
    };
    static WarStepTable& WarSteps();
    void CreateBallZhenXing(bool isMy);

    // Lifecycle.
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTriggerEnter(Collider* other) override;
    bool InvokeEventMethod(const std::string& method, const EventArg& arg) override;

    // The digit-count state of a value: "ge", "shi", "bai", or "" for four or more digits.
    static const char* DigitCountState(int value);
    static int DigitCount(int value);

    // The steering rule on one dragging frame: the sideways input and the lean it gives after
    // the previous accepted delta lastX.
    struct Steer {
        float x = 0;
        float lean = 0;
    };
    static Steer SteerFromDrag(float delta, float lastX);
    // The gate ping a gain to `value` plays ("ping0" ... "ping5", higher for a bigger number).
    static std::string GainPing(int value);
    // The pointer axis is how far the finger moved during this frame. Steering reads it as a
    // movement per SteerFrame (1/60 s), so a drag moves the number as far at 20 fps as at 120 fps;
    // at 60 fps the delta is taken exactly as it comes.
    static float DragPerSteerFrame(float delta, float dt);
    static constexpr float SteerFrame = 1.f / 60.f;
    static constexpr float DragClamp = 1.9f;
    static constexpr float LeanDegrees = 25.f;
    static constexpr float GateReArm = 0.2f;
    // The height the mover carries the player's object at on the road (its capsule's middle).
    static constexpr float kStandHeight = 0.48f;
    static constexpr float NumberBodyScale(int value) { return float(value) * 0.0003f + 0.08f; }

    // How the run camera frames the number now (eases toward what the number needs).
    const RunFraming& framing() const { return m_framing; }
    // What the current number needs, for the camera as it is.
    RunFraming WantedFraming() const;

    // What the player sees besides the number when something happens to it (made on first use).
    RunFeedback& feedback();
    const RoadFade& roadFade() const { return m_roadFade; }

    // True between reaching the finish line and the next reset.
    bool finishing() const { return m_finishing; }
    // Pieces taken from the red pool and not yet given back.
    int piecesInFlight() const { return int(m_pieces.size()); }
    // Bumped by every reset; staged work of an older level checks it and stands down.
    uint64_t levelSerial() const { return m_levelSerial; }

  private:
    friend struct MyGameContacts;
    void CollectDigits();
    void ShowDigits(int value);
    void PlayDigitCountState(int value);
    void HitGate(GameObject* gate);
    void HitObstacle(GameObject* obstacle);
    void ReachEnd(GameObject* end);
    void OnFinishMoved(uint64_t serial, GameObject* endObj);
    void OnFinishCameraArrived(uint64_t serial);
    void EndRun();
    int AddEffectOnPlayer(const char* path, float seconds);
    void ShowGainIcon(int effectId, const char* glyph);
    void AddEffectAt(const char* path, const glm::vec3& pos, float seconds);
    // Makes the run's effects at scene start rather than on the first of each: a pushing plate
    // takes one off the number every few frames, each with a spark that lasts 0.8 s.
    void PrewarmRunEffects();
    void PlayBody(const char* state);
    void PlayGainState(int oldValue, int newValue);
    void Vibrate();
    void PlaceNumberBody();
    // A change of the number shown around it: the value floating up in its operation's colour,
    // and for a loss a red flash and a shake.
    void ShowChange(char sign, const std::string& operand, bool hit);
    glm::vec3 NumberTop() const;
    glm::vec3 FramedCameraPosition() const;

    // A piece lent by the red pool: given back only while still out on the same lease.
    struct Piece {
        Ref<GameObject> obj;
        uint64_t lease = 0;
    };
    GameObject* TakePiece();
    void GivePieceBack(const Ref<GameObject>& obj);
    void ReturnAllPieces();

    std::vector<Piece> m_pieces;
    void MoveCamera();
    RunFraming m_framing;
    RoadFade m_roadFade;
    // The gates ahead, brought into the cache before the number reaches them.
    GateWarmer m_gateWarmer;
    std::shared_ptr<RunFeedback> m_feedback;
    Ref<Transform> m_feet;
    float m_feetRestY = 0;
    bool m_finishing = false;
    // While the camera swings to the finish pose: from when the war's first figures are
    // brought into the cache (-1: not now), and how many of each side's so far.
    double m_prefetchFrom = -1;
    size_t m_prefetched = 0;
    void PrefetchWarFigures();
    uint64_t m_levelSerial = 0;
    bool m_registered = false;
};

}  // namespace td
