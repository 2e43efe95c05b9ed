/*
 * Moves the player, shows its number with digit models, steers the camera and resets all of it
 * between levels. Awake finds components and sets the hooks for the road side; Start subscribes to
 * messages and collects the digits. CSH brings the waiting pose and KSYX releases it; then Update
 * moves the player, and LateUpdate places number and camera after that movement. Display, framing
 * and gain sounds are all derived from MyNumber. The war stage plugs in through WarSteps, a table
 * of optional functions.
 */
#include "game/gameplay/player/my_game.h"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/field_codecs.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/state_dump.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/audio/audio_manager.h"
#include "game/data/app_data.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/gameplay/balls/ball.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/effects/run_feedback.h"
#include "game/gameplay/gates/npc_number.h"
#include "game/gameplay/hazards/road_events.h"
#include "game/gameplay/player/install.h"
#include "game/gameplay/road/road_look.h"
#include "game/gameplay/road/the_road.h"

namespace td {

namespace {

// Layers of the two ball sides; the player's own layer ignores them, so the pieces it throws
// off fly away instead of being pushed out of its capsule.
constexpr int kBlueBallLayer = 8;
constexpr int kRedBallLayer = 9;

// Tolerates null and leaves objects alone that already have the wanted state, so showing the same
// digits again switches nothing off and on.
void SetActiveIfDiffers(GameObject* go, bool want) {
    if (go && go->activeSelf() != want) go->SetActive(want);
}

void HideGroups(std::map<int, std::vector<Ref<GameObject>>>& groups) {
    for (auto& [k, list] : groups)
        for (auto& ref : list) SetActiveIfDiffers(ref.Get(), false);
}

// Group g shows the element whose index equals digit; elements past 9 never match.
void ShowInGroup(std::vector<Ref<GameObject>>& list, int digit) {
    for (size_t i = 0; i < list.size(); ++i) SetActiveIfDiffers(list[i].Get(), i <= 9 && int(i) == digit);
}

}  // namespace

// The local static is created on first use, so the table can be filled regardless of the order of
// static initialisation. Entries may be unset, which is why the callers here test one before
// calling it.
MyGame::WarStepTable& MyGame::WarSteps() {
    static WarStepTable table;
    return table;
}

// Counts by repeated division and ignores the sign: 0 to 9 give 1, and 140 goes 140, 14, 1 and
// gives 3.
int MyGame::DigitCount(int value) {
    if (value < 0) value = -value;
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

// Picks the body animation by length: 7 gives "ge", 42 "shi", 420 "bai". Longer numbers have no
// state, and PlayDigitCountState then plays nothing.
const char* MyGame::DigitCountState(int value) {
    switch (DigitCount(value)) {
        case 1:
            return "ge";
        case 2:
            return "shi";
        case 3:
            return "bai";
        default:
            return "";
    }
}

// Compares the sizes of this drag and the last one. A jump of more than DragClamp is cut to
// DragClamp on the side of d; a smaller change passes unchanged. The lean follows the sign of the
// drag and is 0 when there is none.
MyGame::Steer MyGame::SteerFromDrag(float d, float lastX) {
    if (std::fabs(std::fabs(d) - std::fabs(lastX)) > DragClamp) {
        if (d >= 0) return {DragClamp, LeanDegrees};
        return {-DragClamp, -LeanDegrees};
    }
    return {d, d < 0 ? -LeanDegrees : (d > 0 ? LeanDegrees : 0.f)};
}

// Rescales the drag of one frame to a frame of SteerFrame seconds, so the same swipe steers alike
// at different frame rates: in a frame half that long, 0.1 becomes 0.2.
float MyGame::DragPerSteerFrame(float delta, float dt) {
    // A frame without time (the very first) has nothing to scale by.
    if (!(dt > 0)) return delta;
    return delta * (SteerFrame / dt);
}

void MyGame::Awake() {
    instance = Ref<MyGame>(this);
    controller = Ref<CharacterController>(GetComponent<CharacterController>());
    geList.clear();
    m_shiObjList.clear();
    m_baiObjList.clear();
    m_reshRendererList.clear();
    // The animator of the number sits on the parent of the one-digit rig, not on the rig itself.
    if (GameObject* ge = GeObj.Get())
        if (Transform* parent = ge->transform()->parent())
            m_numberBodyAnimator = Ref<Animator>(parent->gameObject()->GetComponent<Animator>());
    if (Transform* cam = _Camera.Get())
        _cameraAnimator = Ref<Animator>(cam->gameObject()->GetComponent<Animator>());
    if (Animator* a = anima.Get())
        if (Transform* feet = a->transform()->Find("Feet")) {
            m_feet = Ref<Transform>(feet);
            // Read before PlaceNumberBody first moves the feet. Later stances are computed from
            // this height; reading it again afterwards would add the offsets up.
            m_feetRestY = feet->localPosition().y;
        }
    Input::SetMultiTouchEnabled(false);

    int layer = gameObject()->layer();
    // Ignoring works on whole layers, so a player on layer 0 or on a ball layer is left out: other
    // objects on that layer would lose their contacts with the balls as well.
    if (layer != 0 && layer != kBlueBallLayer && layer != kRedBallLayer) {
        Physics::IgnoreLayerCollision(layer, kBlueBallLayer);
        Physics::IgnoreLayerCollision(layer, kRedBallLayer);
    }

    // The road side hands over its markers and asks for the player's number through these.
    Ref<MyGame> self(this);
    // Captures a Ref instead of this, so a call that comes after the player is gone returns
    // without touching it.
    RoadEvents::roadBuilt = [self](const RoadEvents::Handover& h) {
        MyGame* p = self.Get();
        if (!p) return;
        p->npc_Boy = Ref<Animator>(h.npc);
        p->PlayStartPos = Ref<GameObject>(h.startPos);
        p->EnpPosObj = Ref<GameObject>(h.endPos);
        p->SZCZ(h.skyIndex);
        if (h.road) {
            // Scenery first, so that the fading knows every piece of the road.
            DressRoadSides(h.road, RoadPaletteFor(h.skyIndex),
                           int(std::hash<std::string>{}(h.road->gameObject()->name())));
            ApplyRoadPalette(RoadPaletteFor(h.skyIndex), h.road);
        }
        p->m_roadFade.Attach(h.road);
        std::vector<GameObject*> gates;
        if (h.road)
            for (auto& ref : h.road->NumberList)
                if (GameObject* go = ref.Get(); go && go->GetComponent<NpcNumber>()) gates.push_back(go);
        p->m_gateWarmer.Attach(gates);
    };
    RoadEvents::playerNumber = [](GameObject* go) -> std::optional<int> {
        if (!go) return std::nullopt;
        if (auto* p = go->GetComponent<MyGame>()) return p->MyNumber;
        return std::nullopt;
    };
    RoadEvents::isSoundOn = [] {
        MyGame* p = instance.Get();
        // Without a player sound counts as on, while the shock hook below answers off.
        return !p || p->isSound;
    };
    Ball::playerShockOn = [] {
        MyGame* p = instance.Get();
        return p && p->isShock;
    };
}

void MyGame::Start() {
    // Keeps a repeated Start from adding the handlers a second time.
    if (!m_registered) {
        m_registered = true;
        MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, MsgHandler::Bind<&MyGame::UpdateSpeed>(this));
        MsgMng::AddListener(MsgTypeEnum::UpdateFontNumnber,
                            MsgHandler::Bind<&MyGame::UpdateFontNumnber>(this));
        MsgMng::AddListener(MsgTypeEnum::ThrowOneFontEvent, MsgHandler::Bind<&MyGame::ThrowOneFont>(this));
        MsgMng::AddListener(MsgTypeEnum::PlayNumberAnimator,
                            MsgHandler::Bind<&MyGame::PlayNumberAnimator>(this));
        MsgMng::AddListener(MsgTypeEnum::GetBossHpEvent, MsgHandler::Bind<&MyGame::GetBossHpEvent>(this));
        MsgMng::AddListener(MsgTypeEnum::SetVsNumberEvet, MsgHandler::Bind<&MyGame::SetVsNumberEvet>(this));
        MsgMng::AddListener(MsgTypeEnum::PlayNumberTiaoShiAnimator,
                            MsgHandler::Bind<&MyGame::PlayNumberTiaoShiAnimator>(this));
        MsgMng::AddListener(MsgTypeEnum::PlayZhuanTiaoShiAnimator,
                            MsgHandler::Bind<&MyGame::PlayZhuanTiaoShiAnimator>(this));
        MsgMng::AddListener(MsgTypeEnum::SetBodyMaterials, MsgHandler::Bind<&MyGame::SetBodyMaterials>(this));
    }
    // Must come before SetMyNumberShow, which returns without showing digits while geList is
    // empty.
    CollectDigits();
    SetMyNumberShow(MyNumber);
    GetHuoDePiFuJinDu();
    PrewarmRunEffects();
}

// Order in the scene carries the meaning: a model's index among its siblings is the digit it
// shows, and a group's index is its place, 0 for ones, 1 for tens, 2 for hundreds. Reordering the
// children therefore changes the number on screen. The mesh renderers of all these models are
// gathered on the way.
void MyGame::CollectDigits() {
    geList.clear();
    m_shiObjList.clear();
    m_baiObjList.clear();
    m_reshRendererList.clear();
    auto take = [this](GameObject* model, std::vector<Ref<GameObject>>& into) {
        into.emplace_back(model);
        if (auto* r = model->GetComponent<MeshRenderer>()) m_reshRendererList.emplace_back(r);
    };
    if (GameObject* ge = GeObj.Get())
        for (auto& c : ge->children()) take(c.get(), geList);
    auto groups = [&take](GameObject* root, std::map<int, std::vector<Ref<GameObject>>>& into) {
        if (!root) return;
        int k = 0;
        for (auto& group : root->children()) {
            auto& list = into[k++];
            for (auto& model : group->children()) take(model.get(), list);
        }
    };
    groups(ShiObj.Get(), m_shiObjList);
    groups(BaiObj.Get(), m_baiObjList);
}

void MyGame::SetMyNumberShow(int value) {
    if (value < 0) value = 0;
    // Compared before MyNumber is overwritten: in a run, 99 to 100 plays "bai" and 100 to 101
    // plays nothing. A caller that assigns MyNumber first, as CSH does, gets no animation from
    // here.
    if (Globals::Instance().CurGameType() == GameType::GameIng && DigitCount(value) != DigitCount(MyNumber))
        PlayDigitCountState(value);
    MyNumber = value;
    if (GameObject* body = Numbody.Get())
        body->transform()->SetLocalScale(glm::vec3(NumberBodyScale(MyNumber)));
    PlaceNumberBody();
    if (geList.empty()) return;
    ShowDigits(MyNumber);
}

void MyGame::PlaceNumberBody() {
    // A big number stands on big feet instead of sinking into the road. Waiting on the start
    // marker, the player's object stands lower than the mover will carry it once running (the
    // marker lies on the road's surface): the number is drawn standing on the road there too.
    NumberStance stance = NumberStanceFor(NumberBodyScale(MyNumber), NumberBodyScale(1), m_feetRestY);
    float lift = std::max(0.f, kStandHeight - transform()->position().y);
    // The lift is a world distance but is added to local heights, so it is divided by the model's
    // world scale: 0.2 at scale 2 becomes 0.1. The lower bound prevents a division by zero.
    if (Animator* a = anima.Get()) lift /= std::max(1e-6f, a->transform()->lossyScale().y);
    stance.bodyY += lift;
    stance.feetY += lift;
    if (GameObject* body = Numbody.Get()) {
        glm::vec3 p = body->transform()->localPosition();
        // Written only on a difference, because LateUpdate comes through here every frame.
        if (p.y != stance.bodyY) body->transform()->SetLocalPosition({p.x, stance.bodyY, p.z});
    }
    if (Transform* feet = m_feet.Get()) {
        glm::vec3 p = feet->localPosition();
        if (p.y != stance.feetY) feet->SetLocalPosition({p.x, stance.feetY, p.z});
        if (feet->localScale().x != stance.feetScale) feet->SetLocalScale(glm::vec3(stance.feetScale));
    }
}

RunFeedback& MyGame::feedback() {
    // Created on first use. CSH and LateUpdate test m_feedback directly, so clearing or ticking
    // does not create one.
    if (!m_feedback) m_feedback = std::make_shared<RunFeedback>();
    return *m_feedback;
}

glm::vec3 MyGame::NumberTop() const {
    NumberExtent e = NumberExtentFor(MyNumber, NumberBodyScale(MyNumber));
    // The body's position is taken as the middle of the digits, so half the height leads to their
    // upper edge. Without a body the player's own position serves.
    glm::vec3 at = Numbody ? Numbody->transform()->position() : transform()->position();
    return at + glm::vec3(0, e.height * 0.5f, 0);
}

void MyGame::ShowChange(char sign, const std::string& operand, bool hit) {
    NumberExtent e = NumberExtentFor(MyNumber, NumberBodyScale(MyNumber));
    // The text grows with the number: height 2 gives 0.9. Below a height of about 0.71 the minimum
    // of 0.32 applies.
    float size = std::max(0.32f, e.height * 0.45f);
    RunFeedback& fx = feedback();
    fx.FloatValue(RunFeedback::OperationText(sign, operand), RunFeedback::OperationColor(sign),
                  NumberTop() + glm::vec3(0, size * 0.7f, 0), size);
    if (hit) {
        fx.Flash({1.f, 0.1f, 0.1f, 0.32f});
        fx.Shake(0.06f * m_framing.pull, 0.3f);
        BFYX("thud");
    } else {
        BFYX(GainPing(MyNumber));
    }
}

std::string MyGame::GainPing(int value) {
    // Six pings climbing a major pentatonic: 1-3, 4-11, 12-39, 40-139, 140-499, 500 and more.
    int step = 0;
    // Each limit reached adds a step: 50 passes 4, 12 and 40 and gives "ping3"; anything below 4
    // gives "ping0".
    for (int limit : {4, 12, 40, 140, 500})
        if (value >= limit) ++step;
    return "ping" + std::to_string(step);
}

RunFraming MyGame::WantedFraming() const {
    Transform* anchor = startPos.Get();
    Transform* camObj = _Camera.Get();
    if (!anchor || !camObj) return {};
    Camera* camera = camObj->gameObject()->GetComponentInChildren<Camera>();
    if (!camera || camera->orthographic) return {};
    glm::vec3 forward = anchor->rotation() * glm::vec3(0, 0, 1);
    // Measured along the anchor's viewing direction only, so an offset to the side or in height
    // does not count as distance.
    float viewDistance = glm::dot(transform()->position() - anchor->position(), forward);
    // Numbers of one and two digits are seen as they always were; bigger ones get the camera's
    // help.
    constexpr int kRest = 99;
    return FramingFor(NumberExtentFor(MyNumber, NumberBodyScale(MyNumber)),
                      NumberExtentFor(kRest, NumberBodyScale(kRest)), camera->fieldOfView, camera->aspect(),
                      viewDistance);
}

// Stretches the anchor's offset from the player: with pull 1.5 an anchor 4 behind the player puts
// the camera 6 behind, and the lift is added on top. The caller must have checked startPos, as CSH
// and MoveCamera do.
glm::vec3 MyGame::FramedCameraPosition() const {
    glm::vec3 a = startPos->position();
    if (m_framing.pull == 1 && m_framing.lift == 0) return a;
    glm::vec3 p = transform()->position();
    return p + (a - p) * m_framing.pull + glm::vec3(0, m_framing.lift, 0);
}

// Splits the value into places and shows one model for each: 407 shows 7 in group 0, 0 in group 1
// and 4 in group 2. Numbers of one, two and three digits have separate rigs, so each case also
// hides the other two rigs and any surplus groups of its own.
void MyGame::ShowDigits(int value) {
    switch (DigitCount(value)) {
        case 1:
            ShowInGroup(geList, value);
            HideGroups(m_shiObjList);
            HideGroups(m_baiObjList);
            break;
        case 2:
            // Indexing the map adds an empty group when the rig has too few, and ShowInGroup then
            // has nothing to do.
            ShowInGroup(m_shiObjList[0], value % 10);
            ShowInGroup(m_shiObjList[1], value / 10);
            for (auto& [k, list] : m_shiObjList)
                if (k > 1)
                    for (auto& ref : list) SetActiveIfDiffers(ref.Get(), false);
            for (auto& ref : geList) SetActiveIfDiffers(ref.Get(), false);
            HideGroups(m_baiObjList);
            break;
        case 3:
            ShowInGroup(m_baiObjList[0], value % 10);
            ShowInGroup(m_baiObjList[1], value / 10 % 10);
            ShowInGroup(m_baiObjList[2], value / 100);
            for (auto& [k, list] : m_baiObjList)
                if (k > 2)
                    for (auto& ref : list) SetActiveIfDiffers(ref.Get(), false);
            for (auto& ref : geList) SetActiveIfDiffers(ref.Get(), false);
            HideGroups(m_shiObjList);
            break;
        default:
            // Four or more digits: the display keeps the last value it could show.
            break;
    }
}

void MyGame::PlayDigitCountState(int value) {
    const char* state = DigitCountState(value);
    if (*state) PlayBody(state);
}

void MyGame::PlayBody(const char* state) {
    if (Animator* a = m_numberBodyAnimator.Get()) a->Play(state);
}

void MyGame::XSJS() {
    if (Animator* a = anima.Get()) a->gameObject()->SetActive(true);
    if (GameObject* body = Numbody.Get()) body->SetActive(true);
}

void MyGame::YCJS() {
    if (Animator* a = anima.Get()) a->gameObject()->SetActive(false);
}

// Also reached by name from animation events, through InvokeEventMethod.
void MyGame::BFYX(const std::string& name) {
    if (!isSound) return;
    if (auto* audio = Globals::Instance().audioManager()) audio->PlayEF(name);
}

void MyGame::SZCZ(int skyIndex) {
    // The road's sky index picks the palette of the sky, the land, the haze and the sun.
    ApplyRoadPalette(RoadPaletteFor(skyIndex), nullptr);
}

void MyGame::CSH() {
    // Pieces still in the air go back first, so the recycle of the live balls that follows
    // finds them pooled and their throwers find nothing left to give back.
    ReturnAllPieces();
    ++m_levelSerial;
    m_finishing = false;
    m_prefetchFrom = -1;
    if (m_feedback) m_feedback->Clear();
    // Tweens still running on the player or the camera would carry them away from the positions
    // set below.
    Tween::Kill(transform());
    if (Transform* cam = _Camera.Get()) Tween::Kill(cam);
    std::erase_if(HitGameObjList, [](const Ref<GameObject>& r) { return !r.Get(); });

    MsgMng::Dispatch(MsgTypeEnum::HuiShouBallEvent);
    if (GameObject* t = Thumb.Get()) t->SetActive(false);
    if (GameObject* b = Beam.Get()) b->SetActive(false);
    MyNumber = User::Instance()->Data().curNumberLv;
    SetMyNumberShow(MyNumber);

    if (Animator* a = anima.Get()) a->Play("stand");
    if (Animator* cam = _cameraAnimator.Get()) {
        // Back to its first state first: a disabled animator holds its pose, and the war's camera
        // move would otherwise stay on the eye for the whole next run.
        cam->Rebind();
        cam->speed = 1;
        // Switched off so that it does not compete with the camera position set below and in
        // MoveCamera.
        cam->SetEnabled(false);
    }
    _lastNumber = 0;
    m_warFraming = m_warShotSet = false;
    if (auto& step = WarSteps().resetStage) step(*this);
    m_slowUntil = 0;
    m_lastPop = -1;
    isFollow = false;
    moveDirection = glm::vec3(0);
    // Off until KSYX, so the controller is not active while the transform is placed directly.
    if (CharacterController* c = controller.Get()) c->SetEnabled(false);

    if (GameObject* start = PlayStartPos.Get()) transform()->SetPosition(start->transform()->position());
    if (Animator* a = anima.Get()) {
        // A number that toppled over when it was used up stands up again.
        Tween::Kill(a->transform());
        a->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
        a->transform()->SetLocalScale(glm::vec3(1));
    }
    // The framing depends on the number and on the player's position, so this follows both. It is
    // taken over at once here, whereas MoveCamera eases towards it.
    if (Transform* cam = _Camera.Get())
        if (Transform* anchor = startPos.Get()) {
            // The waiting pose shows the whole number at once.
            m_framing = WantedFraming();
            cam->SetPositionAndRotation(FramedCameraPosition(), anchor->rotation());
        }

    GetHuoDePiFuJinDu();
    // Done last, with everything in place: from now on GameCenter takes a tap as the start of the
    // run.
    Globals::Instance().SetCurGameType(GameType::GameReday);
}

void MyGame::KSYX() {
    if (Animator* a = anima.Get()) a->Play("walk");
    isFollow = true;
    isMove = true;
    Log("开始...");
    if (CharacterController* c = controller.Get()) c->SetEnabled(true);
    // The normal forward speed. UpdateSpeed restores the same 3 after a slow-down, so the two
    // values must change together.
    m_speed = 3;
    GameObject* end = EnpPosObj.Get();
    GameObject* start = PlayStartPos.Get();
    // Length of the run along z, used by Update to work out the progress. A missing marker gives
    // 0, and Update then reports 0.
    m_allJuLi = end && start ? end->transform()->position().z - start->transform()->position().z : 0.f;
}

void MyGame::Update() {
    if (Globals::Instance().CurGameType() != GameType::GameIng || !isMove) return;
    float dt = Time::deltaTime();
    if (!_isChuFa) {
        // While _isChuFa is false the time adds up; after more than GateReArm seconds the flag is
        // set again and the clock starts over.
        _jianGeTime += dt;
        if (_jianGeTime > GateReArm) {
            _isChuFa = true;
            _jianGeTime = 0;
        }
    }
    CharacterController* mover = controller.Get();
    // Steering and direction are renewed only on the ground. In the air the last direction is
    // kept, and button changes are not read.
    if (mover && mover->isGrounded()) {
        float lean = 0;
        if (Input::GetMouseButtonDown(0)) _isAnLe = true;
        if (Input::GetMouseButtonUp(0)) {
            _isAnLe = false;
            _x = 0;
        } else if (_isAnLe) {
            Steer s = SteerFromDrag(DragPerSteerFrame(Input::GetAxis("Mouse X"), dt), m_lastX);
            _x = m_lastX = s.x;
            lean = s.lean;
        } else {
            _x = 0;
        }
        _rot = lean;
        if (Animator* a = anima.Get()) {
            Transform* model = a->transform();
            glm::quat from = model->localRotation();
            glm::quat to = glm::angleAxis(glm::radians(_rot), glm::vec3(0, 1, 0));
            // A quaternion and its negative describe the same rotation; flipping the sign makes
            // the blend take the short way round.
            if (glm::dot(from, to) < 0) to = -to;
            // Closes part of the remaining turn each frame, about a tenth at 0.02 s. The clamp
            // keeps a long frame from overshooting.
            float t = std::clamp(5.f * dt, 0.f, 1.f);
            model->SetLocalRotation(glm::normalize(glm::lerp(from, to, t)));
        }
        moveDirection = transform()->TransformDirection(glm::vec3(_x * float(_valueX), 0, m_speed)) * speed;
    }
    // Gravity changes the velocity here and the move below multiplies by dt again to get a
    // distance. In the air the fall speed builds up over the frames; on the ground the direction
    // has just been rebuilt.
    moveDirection.y -= gravity * dt;
    if (mover) mover->Move(moveDirection * dt);

    float startZ = PlayStartPos ? PlayStartPos->transform()->position().z : 0.f;
    // Start at z 10, length 100 and player at z 60 give 0.5. The share is not clamped, so it can
    // pass 1 beyond the end marker.
    float share = m_allJuLi != 0 ? (transform()->position().z - startZ) / m_allJuLi : 0.f;
    MsgMng::Dispatch(MsgTypeEnum::SetLuChengIngEvet, {share});
}

// Order matters: the camera is moved first, then feedback, fog and road fading read its new
// position.
void MyGame::LateUpdate() {
    PrefetchWarFigures();
    PlaceNumberBody();
    MoveCamera();
    float dt = Time::deltaTime();
    Camera* eye = _Camera ? _Camera->gameObject()->GetComponentInChildren<Camera>() : nullptr;
    if (m_feedback) m_feedback->Tick(dt, eye);
    if (eye) {
        // In a war shot the fog is fitted to the shot's own distance, otherwise to the distance
        // between camera and player.
        float subject = m_warFraming && m_warShotSet
                            ? m_warDistance
                            : glm::distance(eye->transform()->position(), transform()->position());
        FitFogTo(eye, subject);
    }
    if (Transform* cam = _Camera.Get())
        m_roadFade.Tick(dt, cam->position().z, transform()->position().z,
                        Globals::Instance().CurGameType() == GameType::GameReday);
    if (isMove && Globals::Instance().CurGameType() == GameType::GameIng) {
        const glm::vec3 at = transform()->position();
        m_gateWarmer.Tick(at.x, at.z);
    }
}

void MyGame::MoveCamera() {
    if (m_warFraming) {
        // Before this frame number is reached the camera holds still; either way the normal
        // following below is skipped.
        if (Time::frameCount() >= m_warFramingFrom)
            if (auto& step = WarSteps().frameWar) step(*this, Time::deltaTime());
        return;
    }
    bool following = isMove && isFollow;
    // On the waiting road the camera stands at its anchor, backed away as far as the number needs
    // (the starting number can be raised there).
    bool waiting = !following && !m_finishing && Globals::Instance().CurGameType() == GameType::GameReday;
    if (!following && !waiting) return;
    Transform* cam = _Camera.Get();
    Transform* anchor = startPos.Get();
    if (!cam || !anchor) return;
    float dt = Time::deltaTime();
    // The camera backs away quickly when the number grows, so it is never cut off for long, and
    // comes back in slowly when it shrinks.
    RunFraming want = WantedFraming();
    if (want.pull != m_framing.pull || want.lift != m_framing.lift) {
        // Growth in either pull or lift is enough to choose the fast rate.
        float rate = want.pull > m_framing.pull || want.lift > m_framing.lift ? 7.f : 2.5f;
        // Exponential easing gives the same course at different frame rates. In 0.02 s, rate 7
        // closes about 13 percent of the gap and rate 2.5 about 5 percent.
        float k = 1.f - std::exp(-rate * dt);
        m_framing.pull += (want.pull - m_framing.pull) * k;
        m_framing.lift += (want.lift - m_framing.lift) * k;
        // Easing alone would only come closer and closer; the snap makes both values equal, so the
        // block is skipped from the next frame on.
        if (std::fabs(want.pull - m_framing.pull) < 1e-4f && std::fabs(want.lift - m_framing.lift) < 1e-4f)
            m_framing = want;
    }
    glm::vec3 a = FramedCameraPosition();
    if (waiting) {
        if (cam->position() != a) cam->SetPosition(a);
        return;
    }
    float t = std::clamp(5.f * dt, 0.f, 1.f);
    // Only the height is eased. z is taken directly, so the camera does not fall behind, and x is
    // reduced to 0.6: a framed position at x 2 puts the camera at 1.2.
    float y = cam->position().y + (a.y - cam->position().y) * t;
    cam->SetPosition({a.x * 0.6f, y, a.z});
}

void MyGame::OnDisable() {
    AppData::Instance().SaveData();
}

void MyGame::OnDestroy() {
    // If another player has become the instance in the meantime, the hooks are its own and must
    // stay set.
    if (instance.Get() == this) {
        RoadEvents::Clear();
        Ball::playerShockOn = nullptr;
        instance.Reset();
    }
}

// True comes when a plate is touched, false when it is spent. The new speed takes effect when
// Update next rebuilds the direction on the ground.
void MyGame::UpdateSpeed(Msg& msg) {
    if (msg.GetParam<bool>(0)) {
        Log("进入了减速");
        m_speed = 0.8f;
    } else {
        Log("离开了减速");
        m_speed = 3;
    }
}

void MyGame::PlayNumberAnimator(Msg&) {
    SetMyNumberShow(MyNumber);
    // Called explicitly, because showing MyNumber again changes no digit count and so starts no
    // animation.
    PlayDigitCountState(MyNumber);
}

void MyGame::GetBossHpEvent(Msg& msg) {
    m_bossHp = msg.GetParam<int>(0);
}

void MyGame::SetVsNumberEvet(Msg& msg) {
    // The two numbers are passed on to the war stage; without a step set the message has no
    // effect.
    if (auto& step = WarSteps().setVsNumberEvet) step(*this, msg.GetParam<int>(0), msg.GetParam<int>(1));
}

void MyGame::CreateBallZhenXing(bool isMy) {
    if (auto& step = WarSteps().createBallZhenXing) step(*this, isMy);
}

void MyGame::PlayNumberTiaoShiAnimator(Msg& msg) {
    // With 1 the starting number is read again from the user data; other values, such as the 0
    // sent by ZhenSendEvent, only refresh the display.
    if (msg.GetParam<int>(0) == 1) MyNumber = User::Instance()->Data().curNumberLv;
    SetMyNumberShow(MyNumber);
}

void MyGame::PlayZhuanTiaoShiAnimator(Msg&) {
    PlayDigitCountState(MyNumber);
}

// Animation events arrive here by name, BFYX with a string and ThrowMoreFont with an integer.
// Other names go to the base class, whose result tells whether one was handled.
bool MyGame::InvokeEventMethod(const std::string& method, const EventArg& arg) {
    if (method == "BFYX") {
        BFYX(arg.s);
        return true;
    }
    if (method == "ThrowMoreFont") {
        ThrowMoreFont(arg.i);
        return true;
    }
    return Super::InvokeEventMethod(method, arg);
}

}  // namespace td

// The player's part of the state dump.

namespace td {
namespace {
// Without a player the entry is a JSON null instead of an object with default values.
Json PlayerState() {
    MyGame* p = MyGame::instance.Get();
    if (!p) return nullptr;
    glm::vec3 pos = p->transform()->position();
    Json j = Json::object();
    j["number"] = p->MyNumber;
    j["position"] = Json::array({pos.x, pos.y, pos.z});
    j["lean"] = p->_rot;
    j["moving"] = p->isMove;
    j["finishing"] = p->finishing();
    j["piecesInFlight"] = p->piecesInFlight();
    j["state"] = int(Globals::Instance().CurGameType());
    // The road it runs on (the road's own entry, "road", describes the road itself).
    int lv = AppData::Instance()._Lv;
    j["roadLevel"] = lv;
    // Levels outside 1 to 60 are reported as road 1: a stored 61 gives roadLevel 61 and roadNumber
    // 1.
    j["roadNumber"] = lv >= 1 && lv <= 60 ? lv : 1;
    return j;
}
}  // namespace

// Lets InstallPlayerComponents register the provider while PlayerState stays local to this file.
void AddPlayerStateDump() {
    StateDump::AddProvider("player", PlayerState);
}

}  // namespace td
