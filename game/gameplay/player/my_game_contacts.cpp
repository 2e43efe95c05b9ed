// The player's contacts: number gates, obstacles, the finish line and the end of a run, and the
// pieces (red balls lent by the pools) that fly off the number when it loses value.
#include <charconv>
#include <cstdint>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "game/audio/audio_manager.h"
#include "game/frame/globals.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/effects/effect_manager.h"
#include "game/gameplay/effects/run_feedback.h"
#include "game/gameplay/gates/npc_number.h"
#include "game/gameplay/player/gate_math.h"
#include "game/gameplay/player/my_game.h"

namespace td {

namespace {

constexpr int kGateLayer = 14;
constexpr int kObstacleLayer = 15;
// The camera swings to the finish pose in 1 s; the war's first figures are brought into the
// cache over its last frames, this many of each side a frame.
constexpr double kPrefetchLead = 0.8;
constexpr size_t kPrefetchPerFrame = 4;
constexpr size_t kPrefetchFigures = 20;  // a formation's first ring
constexpr int kIgnoredLayer = 13;
constexpr const char* kEndTag = "End";
constexpr float kFinishHeight = 0.48f;

constexpr const char* kEffectGet = "Bundles/NewEffect/Prefab/number_get";
constexpr const char* kEffectCollision = "Bundles/NewEffect/Prefab/number_collision";
constexpr const char* kEffectSpark = "Bundles/NewEffect/Prefab/number_spark";
constexpr const char* kEffectSplit = "Bundles/NewEffect/Prefab/number_split";
constexpr const char* kEffectSmoke = "Bundles/NewEffect/Prefab/number_smoke";

// Every effect of the player is asked for with the all-zero quaternion.
const glm::quat kNoRotation(0, 0, 0, 0);

}  // namespace

void MyGame::Vibrate() {
    if (isShock) Globals::Instance().Shock();
}

int MyGame::AddEffectOnPlayer(const char* path, float seconds) {
    if (auto* fx = Globals::Instance().effectMng())
        return fx->AddEffect(gameObject(), true, path, seconds, kNoRotation, false, true);
    return 0;
}

void MyGame::ShowGainIcon(int effectId, const char* glyph) {
    // The gain effect carries a sign; a multiplication shows its own.
    auto* fx = Globals::Instance().effectMng();
    const EffectManager::Effect* e = fx && effectId ? fx->FindLive(effectId) : nullptr;
    GameObject* obj = e ? e->EffectObj() : nullptr;
    if (!obj) return;
    for (MeshRenderer* r : obj->GetComponentsInChildren<MeshRenderer>(true))
        if (r->mesh.rfind("builtin:glyph:", 0) == 0) r->mesh = std::string("builtin:glyph:") + glyph;
}

void MyGame::PrewarmRunEffects() {
    // The sounds of a number change: the gains' pings and the thud of a loss.
    if (AudioManager* audio = Globals::Instance().audioManager()) {
        std::vector<std::string> sounds{"thud"};
        for (int value : {1, 4, 12, 40, 140, 500}) sounds.push_back(GainPing(value));
        audio->Preload(sounds);
    }
    EffectManager* fx = Globals::Instance().effectMng();
    if (!fx) return;
    // As many sparks as a fast plate has burning at once (one every other frame for 0.8 s), a
    // few of the gates' and the obstacles' effects, and the finish's split and the loss's smoke.
    fx->Prewarm(kEffectSpark, 24);
    fx->Prewarm(kEffectGet, 2);
    fx->Prewarm(kEffectCollision, 4);
    fx->Prewarm(kEffectSplit, 1);
    fx->Prewarm(kEffectSmoke, 1);
}

void MyGame::AddEffectAt(const char* path, const glm::vec3& pos, float seconds) {
    if (auto* fx = Globals::Instance().effectMng()) fx->AddEffect(pos, path, seconds, kNoRotation, true);
}

void MyGame::OnTriggerEnter(Collider* other) {
    if (!other) return;
    GameObject* go = other->gameObject();
    switch (go->layer()) {
        case kGateLayer:
            HitGate(go);
            return;
        case kObstacleLayer:
            HitObstacle(go);
            return;
        case kIgnoredLayer:
            return;
        default:
            ReachEnd(go);
            return;
    }
}

void MyGame::PlayGainState(int oldValue, int newValue) {
    int before = DigitCount(oldValue), after = DigitCount(newValue);
    if (before == 1 && after == 2)
        PlayBody("getShi");
    else if (after == 3 && before <= 2)
        PlayBody("getBai");
    else
        PlayBody("get");
}

void MyGame::HitGate(GameObject* gate) {
    if (!_isChuFa) return;
    Vibrate();
    _jianGeTime = 0;
    _isChuFa = false;
    NpcNumber* npc = gate->GetComponent<NpcNumber>();
    if (!npc) {
        LogError("gate '" + gate->name() + "' on layer 14 carries no NpcNumber");
        return;
    }
    std::string sign = npc->Sign(), operand = npc->Operand();
    Log("碰撞符合是 " + sign + "   数值为 " + operand);
    int old = MyNumber;
    GateResult r = ApplyGate(MyNumber, sign, operand, npc->RandAddMin, npc->RandAddMax);
    if (!r.valid) LogError("gate '" + gate->name() + "': operand '" + operand + "' is not a number");
    MyNumber = r.value;

    // A random "-?" or "/?" gate multiplies like "x?": it shows a gain.
    char visual = sign.empty() ? 0 : sign[0];
    if (r.random && visual != '+') visual = 'x';
    ShowChange(sign.empty() ? '+' : sign[0], operand, visual == '-' || visual == '/');
    switch (visual) {
        case '+':
            PlayGainState(old, MyNumber);
            if (Animator* a = anima.Get()) a->Play("xueZiGet");
            ShowGainIcon(AddEffectOnPlayer(kEffectGet, 1.f), "+");
            break;
        case 'x':
            ShowGainIcon(AddEffectOnPlayer(kEffectGet, 1.f), "×");
            PlayGainState(old, MyNumber);
            break;
        case '-':
            if (r.operand == 1)
                StartCoroutine(DeFont());
            else
                StartCoroutine(ThrowAllAround(r.operand));
            AddEffectAt(kEffectCollision,
                        Numbody ? Numbody->transform()->position() : transform()->position(), 1.2f);
            PlayBody("hit");
            break;
        case '/':
            StartCoroutine(ThrowAllAround(r.operand));
            PlayBody("hit");
            AddEffectAt(kEffectCollision,
                        Numbody ? Numbody->transform()->position() : transform()->position(), 1.2f);
            break;
        default:
            break;
    }
    Destroy(gate);
    if (MyNumber > 0) return;
    Globals::Instance().BossHaveHp = 0;
    Log("GameOver!!!");
    EndRun();
}

void MyGame::HitObstacle(GameObject* obstacle) {
    if (Globals::Instance().CurGameType() == GameType::GameFaile) return;
    Vibrate();
    for (auto& ref : HitGameObjList)
        if (ref.Get() == obstacle) {
            Log("存在过该物体伤害 " + obstacle->name());
            return;
        }
    HitGameObjList.emplace_back(obstacle);
    Log("打到了..  " + obstacle->name());
    const std::string& tag = obstacle->tag();
    int d = 0;
    auto [end, ec] = std::from_chars(tag.data(), tag.data() + tag.size(), d);
    if (ec != std::errc() || end != tag.data() + tag.size()) {
        LogError("obstacle '" + obstacle->name() + "' has the tag '" + tag + "', not a damage number");
        return;
    }
    PlayBody("hit");
    // The block stops the number short: it squashes against it, the view flashes and shakes.
    ShowChange('-', std::to_string(d), true);
    if (Animator* a = anima.Get()) feedback().Squash(a->transform(), 0.32f);
    if (int64_t(MyNumber) - d > 0) {
        MyNumber -= d;
        SetMyNumberShow(MyNumber);
        if (d == 1)
            StartCoroutine(DeFont());
        else
            StartCoroutine(ThrowAllAround(d));
        return;
    }
    Log("GameOver!!!");
    Globals::Instance().BossHaveHp = 0;
    EndRun();
}

void MyGame::ReachEnd(GameObject* end) {
    Vibrate();
    if (!end->CompareTag(kEndTag) || m_finishing) return;
    m_finishing = true;
    Vibrate();
    Log("到达终点...");
    if (CharacterController* c = controller.Get()) c->SetEnabled(false);
    glm::vec3 mark = end->transform()->position();
    if (end->transform()->childCount() > 0)
        mark = end->transform()->GetChild(0)->position();
    else
        LogError("finish '" + end->name() + "' has no child marking where the player stops");
    uint64_t serial = m_levelSerial;
    Ref<MyGame> self(this);
    Ref<GameObject> endRef(end);
    Tween::Move(transform(), {mark.x, kFinishHeight, mark.z}, 0.5f).OnComplete([self, serial, endRef] {
        if (MyGame* p = self.Get()) p->OnFinishMoved(serial, endRef.Get());
    });
}

void MyGame::PrefetchWarFigures() {
    // The war's first frame shows each side's first ring out of its pool: figures that sat idle
    // since the scene was built, so showing them waited on memory more than it worked. In the
    // last frames of the camera's swing, a few a frame are asked into the cache ahead.
    if (m_prefetchFrom < 0 || Time::timeAsDouble() < m_prefetchFrom) return;
    if (m_prefetched >= kPrefetchFigures) return;
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    pools.Prefetch(ChildMonsterPools::BlueKey, m_prefetched, kPrefetchPerFrame);
    pools.Prefetch(ChildMonsterPools::RedKey, m_prefetched, kPrefetchPerFrame);
    m_prefetched += kPrefetchPerFrame;
}

void MyGame::OnFinishMoved(uint64_t serial, GameObject*) {
    if (serial != m_levelSerial) return;
    isMove = false;
    if (Animator* a = anima.Get()) a->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    isFollow = false;
    Transform* cam = _Camera.Get();
    Transform* pose = endPos.Get();
    if (!cam || !pose) {
        OnFinishCameraArrived(serial);
        return;
    }
    // A big number is still seen whole from the finish pose: it backs away as the run camera did.
    glm::vec3 at = transform()->position();
    glm::vec3 target = m_framing.pull == 1 && m_framing.lift == 0
                           ? pose->position()
                           : at + (pose->position() - at) * m_framing.pull + glm::vec3(0, m_framing.lift, 0);
    Tween::Move(cam, target, 1.f);
    m_prefetchFrom = Time::timeAsDouble() + kPrefetchLead;
    m_prefetched = 0;
    Ref<MyGame> self(this);
    Tween::RotateQuaternion(cam, pose->rotation(), 1.f).OnComplete([self, serial] {
        if (MyGame* p = self.Get()) p->OnFinishCameraArrived(serial);
    });
}

void MyGame::OnFinishCameraArrived(uint64_t serial) {
    if (serial != m_levelSerial) return;
    m_prefetchFrom = -1;
    if (Animator* cam = _cameraAnimator.Get()) {
        cam->SetEnabled(true);
        cam->Play("stand");
    }
    // Pieces still flying would count as red figures in the war; they land now.
    ReturnAllPieces();
    // The war camera takes over from the finish pose on the next frame.
    m_warFraming = true;
    m_warShotSet = false;
    m_warFramingFrom = Time::frameCount() + 1;
    MsgMng::Dispatch(MsgTypeEnum::StartBossWar, {MyNumber});
    AddEffectAt(kEffectSplit, transform()->position(), 2.2f);
    CreateBallZhenXing(true);
    if (Animator* a = anima.Get()) a->gameObject()->SetActive(false);
    if (GameObject* body = Numbody.Get()) body->SetActive(false);
}

void MyGame::EndRun() {
    // A number used up on the road topples over and sinks away instead of standing there as "0".
    if (Animator* a = anima.Get()) {
        Transform* model = a->transform();
        Tween::RotateLocal(model, {80, 0, 0}, 0.45f).SetEase(Ease::InQuad);
        Tween::Scale(model, 0.001f, 0.6f).SetDelay(0.55f).SetEase(Ease::InBack);
    }
    AddEffectAt(kEffectSmoke, transform()->position(), 1.2f);
    BFYX("fail");
    Globals::Instance().SetCurGameType(GameType::GameFaile);
    MsgMng::Dispatch(MsgTypeEnum::GameFinish, {0, 0});
}

void MyGame::UpdateFontNumnber(Msg&) {
    if (isShock) Globals::Instance().DuanShock();
    AddEffectAt(kEffectSpark, transform()->position() - glm::vec3(0, 0.2f, 0), 0.8f);
    SetMyNumberShow(MyNumber - 1);
    feedback().FloatValue("-1", RunFeedback::OperationColor('-'), NumberTop() + glm::vec3(0, 0.2f, 0), 0.22f);
}

void MyGame::ThrowOneFont(Msg&) {
    StartCoroutine(DeFont());
}

void MyGame::ThrowMoreFont(int count) {
    StartCoroutine(ThrowAllAround(count));
}

GameObject* MyGame::TakePiece() {
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    GameObject* piece = pools.GetPools(ChildMonsterPools::RedKey);
    if (!piece) return nullptr;
    m_pieces.push_back({Ref<GameObject>(piece), pools.LeaseOf(piece)});
    return piece;
}

void MyGame::GivePieceBack(const Ref<GameObject>& obj) {
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        if (m_pieces[i].obj == obj) {
            Piece p = m_pieces[i];
            m_pieces.erase(m_pieces.begin() + long(i));
            // Taken back meanwhile by a recycle, or out again with someone else: not ours.
            ChildMonsterPools::Instance().ReturnLeased(ChildMonsterPools::RedKey, p.obj.Get(), p.lease);
            return;
        }
    }
}

void MyGame::ReturnAllPieces() {
    std::vector<Piece> pieces;
    pieces.swap(m_pieces);
    for (auto& p : pieces)
        ChildMonsterPools::Instance().ReturnLeased(ChildMonsterPools::RedKey, p.obj.Get(), p.lease);
}

namespace {

// A piece starts from rest: a reused ball must not keep the fall of its last flight.
Rigidbody* Launch(GameObject* piece) {
    Rigidbody* body = piece->GetComponent<Rigidbody>();
    if (!body) return nullptr;
    body->constraints = RigidbodyConstraints::None;
    body->SetVelocity(glm::vec3(0));
    body->SetAngularVelocity(glm::vec3(0));
    return body;
}

void TurnBody(GameObject* piece, const glm::vec3& euler) {
    if (piece->transform()->childCount() > 0) piece->transform()->GetChild(0)->SetLocalEulerAngles(euler);
}

}  // namespace

Task MyGame::DeFont() {
    GameObject* piece = TakePiece();
    if (!piece) co_return;
    Ref<GameObject> ref(piece);
    piece->transform()->SetLocalScale(glm::vec3(0.8f));
    piece->transform()->SetPosition(transform()->position() + glm::vec3(0, 0.2f, 0));
    Rigidbody* body = Launch(piece);
    glm::vec3 force(float(Random::Range(-110, 110)), float(Random::Range(120, 180)),
                    float(Random::Range(-110, 110)));
    glm::vec3 torque(float(Random::Range(-260, 260)), float(Random::Range(100, 220)),
                     float(Random::Range(-260, 260)));
    if (body) {
        body->AddForce(force);
        body->AddTorque(torque);
    }
    TurnBody(piece, torque);
    co_await Wait(2.5f);
    GivePieceBack(ref);
}

Task MyGame::ThrowAllAround(int count) {
    if (count <= 0) co_return;
    int step = 360 / count;
    std::vector<Ref<GameObject>> thrown;
    glm::vec3 forward = transform()->forward();
    for (int i = 0; i < count; ++i) {
        GameObject* piece = TakePiece();
        if (!piece) break;
        thrown.emplace_back(piece);
        piece->transform()->SetLocalScale(glm::vec3(0.9f));
        Rigidbody* body = Launch(piece);
        piece->transform()->SetPosition(transform()->position() + glm::vec3(0, 0.1f, 0));
        piece->transform()->SetEulerAngles({0, float(i * step), 0});
        glm::vec3 torque(float(Random::Range(-220, 220)), float(Random::Range(100, 220)),
                         float(Random::Range(-220, 220)));
        if (body) {
            body->AddForce(forward * 15.f);
            body->AddForce({0, 80, 0});
            body->AddTorque(torque);
        }
        TurnBody(piece, torque);
    }
    co_await Wait(1.2f);
    for (auto& ref : thrown) GivePieceBack(ref);
}

}  // namespace td
