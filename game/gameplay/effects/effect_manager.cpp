#include "game/gameplay/effects/effect_manager.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/controller.h"
#include "engine/core/log.h"
#include "engine/core/state_dump.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/data/assets_manager.h"
#include "game/frame/globals.h"
#include "game/gameplay/effects/install.h"

namespace td {

namespace {

// The all-zero quaternion every caller passes means "no rotation".
glm::quat UsableRotation(const glm::quat& q) {
    const float len2 = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (!(len2 > 1e-12f)) return glm::quat(1, 0, 0, 0);
    return glm::normalize(q);
}

// A track path that leads to the animator's own object ("", "." and the like).
bool NamesTheObjectItself(const std::string& path) {
    for (char ch : path)
        if (ch != '.' && ch != '/') return false;
    return true;
}

}  // namespace

// ---- Effect -------------------------------------------------------------------------------------

void EffectManager::Effect::Reset(GameObject* target, bool isFollowing, float time, const glm::quat& rotation,
                                  bool isGoto) {
    m_target = Ref<GameObject>(target);
    m_isFollowing = isFollowing;
    ExsitTime = time;
    m_isGoto = isGoto;
    if (GameObject* obj = m_obj.Get()) {
        if (target) obj->transform()->SetPosition(target->transform()->position());
        obj->transform()->SetRotation(UsableRotation(rotation));
    }
    SetActive(true);
}

void EffectManager::Effect::SetActive(bool active) {
    GameObject* obj = m_obj.Get();
    if (!obj) return;
    Animator* animator = obj->GetComponent<Animator>();
    bool posedOnlyParts = false;
    if (animator) {
        // A step that runs no events and shows or hides nothing is undone by the second
        // Rebind; an effect shows or goes away every few frames at a pushing plate.
        const bool posesOnly = animator->StepOnlyPoses();
        posedOnlyParts = posesOnly && PosesOnlyParts(*animator);
        // Such an effect, when it poses only its parts (the caller places the effect itself),
        // is rebound as it goes away and is shown again as it was left: hidden, nothing moves
        // it or its parts, and a second Rebind would write the very same start pose (a war's
        // first frame shows its effects as both sides walk out).
        if (!(active && m_startPosed && posedOnlyParts)) animator->Rebind();
        if (!posesOnly) {
            animator->Update(Time::deltaTime());
            animator->Rebind();
        }
    }
    m_startPosed = !active && posedOnlyParts;
    obj->SetActive(active);
}

bool EffectManager::Effect::PosesOnlyParts(Animator& animator) {
    const AnimatorController* controller = animator.runtimeController();
    if (controller != m_checkedController) {
        m_checkedController = controller;
        m_partsOnly = controller != nullptr;
        if (controller)
            for (const AnimatorLayer& layer : controller->layers())
                for (const AnimatorState& state : layer.states)
                    for (const ClipTrack& track : state.clip->tracks)
                        if (NamesTheObjectItself(track.path)) m_partsOnly = false;
    }
    return m_partsOnly;
}

bool EffectManager::Effect::GetActive() const {
    GameObject* obj = m_obj.Get();
    return obj && obj->activeSelf();
}

void EffectManager::Effect::Update() {
    GameObject* obj = m_obj.Get();
    if (!obj) {
        ExsitTime = -1;
        return;
    }
    if (!m_target.Alive()) {
        if (!m_isGoto) ExsitTime = -1;
        return;
    }
    if (!m_isFollowing) return;
    GameObject* target = m_target.Get();
    if (!target->activeInHierarchy()) {
        if (obj->activeSelf()) obj->SetActive(false);
        return;
    }
    if (!obj->activeSelf()) obj->SetActive(true);
    obj->transform()->SetPositionAndRotation(target->transform()->position(),
                                             target->transform()->rotation());
}

// ---- EffectManager ------------------------------------------------------------------------------

EffectManager::EffectManager(GameObject* hostObject) : m_host(hostObject) {}

// The hub owns the manager and drops its subscription when it throws it away; reaching for the hub
// from here could make a new one while the old one is being torn down.
EffectManager::~EffectManager() = default;

void EffectManager::Init() {
    EnsureRoot();
    Globals::Instance().update += FloatValueHandler::Bind<&EffectManager::Update>(this);
    m_subscribed = true;
}

void EffectManager::Dispose() {
    if (!m_subscribed) return;
    m_subscribed = false;
    Globals::Instance().update -= FloatValueHandler::Bind<&EffectManager::Update>(this);
}

GameObject* EffectManager::EnsureRoot() {
    if (GameObject* root = m_effectPoolRoot.Get(); root && !root->IsDestroying()) return root;
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    GameObject* root = world->CreateObject("EffectPool");
    if (GameObject* host = m_host.Get(); host && !host->IsDestroying())
        root->transform()->SetParent(host->transform(), false);
    m_effectPoolRoot = Ref<GameObject>(root);
    return root;
}

std::shared_ptr<EffectManager::Effect> EffectManager::GetEffect(const std::string& prefabPath) {
    auto listIt = m_effectPool.find(prefabPath);
    if (listIt != m_effectPool.end() && !listIt->second.empty()) {
        auto& list = listIt->second;
        // The most recently made free one: walked from the back, the first free one found. Objects
        // destroyed by someone else cannot serve again and are dropped on the way.
        for (size_t i = list.size(); i-- > 0;) {
            const std::shared_ptr<Effect>& e = list[i];
            if (!e->alive()) {
                if (e->liveId == 0) list.erase(list.begin() + long(i));
                continue;
            }
            if (e->liveId == 0 && !e->GetActive()) return e;
        }
    }
    return MakeEffect(prefabPath);
}

std::shared_ptr<EffectManager::Effect> EffectManager::MakeEffect(const std::string& prefabPath) {
    std::shared_ptr<Asset> asset;
    if (AssetsManager* assets = Globals::Instance().assetsManager())
        asset = assets->GetAsset(prefabPath, true);
    else
        asset = AssetsManager::LoadLogged(prefabPath);
    auto tmpl = std::dynamic_pointer_cast<TemplateAsset>(asset);
    if (!tmpl || !tmpl->root()) {
        // Once per path: a missing effect is asked for again at every gate or contact.
        if (m_reported.insert(prefabPath).second) {
            if (asset)
                LogError("EffectManager: '" + prefabPath + "' is a " + asset->Kind() +
                         ", not an effect template");
            else
                LogError("EffectManager: no effect template at '" + prefabPath + "'");
        }
        return nullptr;
    }
    GameObject* root = EnsureRoot();
    if (!root) return nullptr;
    GameObject* obj = World::Current().Instantiate(tmpl->root());
    if (!obj) return nullptr;
    obj->transform()->SetParent(root->transform(), true);
    auto effect = std::make_shared<Effect>(obj);
    m_effectPool[prefabPath].push_back(effect);
    return effect;
}

void EffectManager::Prewarm(const std::string& prefabPath, int count) {
    auto it = m_effectPool.find(prefabPath);
    int have = it == m_effectPool.end() ? 0 : int(it->second.size());
    for (; have < count; ++have) {
        std::shared_ptr<Effect> effect = MakeEffect(prefabPath);
        if (!effect) return;
        effect->SetActive(false);
    }
}

int EffectManager::Register(std::shared_ptr<Effect> effect) {
    ++m_id;
    effect->liveId = m_id;
    m_effectDic[m_id] = std::move(effect);
    return m_id;
}

int EffectManager::AddEffect(GameObject* effectPos, bool isFollowing, const std::string& prefabPath,
                             float existTime, const glm::quat& rotation, bool isGoto,
                             bool /*startCameraPath*/) {
    if (!effectPos || effectPos->IsDestroying()) return 0;
    std::shared_ptr<Effect> effect = GetEffect(prefabPath);
    if (!effect) return 0;
    effect->Reset(effectPos, isFollowing, existTime, rotation, isGoto);
    return Register(std::move(effect));
}

int EffectManager::AddEffect(const glm::vec3& pos, const std::string& prefabPath, float existTime,
                             const glm::quat& rotation, bool /*startCameraPath*/) {
    std::shared_ptr<Effect> effect = GetEffect(prefabPath);
    if (!effect) return 0;
    GameObject* obj = effect->EffectObj();
    obj->SetLayer(0);
    obj->transform()->SetPosition(pos);
    effect->Reset(obj, false, existTime, rotation, false);
    return Register(std::move(effect));
}

void EffectManager::RemoveEffect(int id) {
    if (m_effectDic.count(id)) m_effectToBeRemovedSet.insert(id);
}

int EffectManager::CreateValidId() {
    return ++m_id;
}

void EffectManager::Update(float /*deltaTime*/) {
    const float dt = Time::deltaTime();
    for (auto& [id, effect] : m_effectDic) {
        if (effect->ExsitTime <= 0) {
            m_effectToBeRemovedSet.insert(id);
        } else {
            effect->Update();
            effect->ExsitTime -= dt;
        }
    }
    if (m_effectToBeRemovedSet.empty()) return;
    for (int id : m_effectToBeRemovedSet) {
        auto it = m_effectDic.find(id);
        if (it == m_effectDic.end()) continue;
        it->second->SetActive(false);
        it->second->liveId = 0;
        m_effectDic.erase(it);
    }
    m_effectToBeRemovedSet.clear();
}

const EffectManager::Effect* EffectManager::FindLive(int id) const {
    auto it = m_effectDic.find(id);
    return it == m_effectDic.end() ? nullptr : it->second.get();
}

const std::vector<std::shared_ptr<EffectManager::Effect>>* EffectManager::EffectsOf(
    const std::string& prefabPath) const {
    auto it = m_effectPool.find(prefabPath);
    return it == m_effectPool.end() ? nullptr : &it->second;
}

namespace {

// "effects" in the headless state dump: live effects and objects made per template.
Json EffectState() {
    EffectManager* fx = Globals::Instance().effectMng();
    if (!fx) return nullptr;
    Json j = Json::object();
    j["live"] = fx->liveCount();
    j["lastId"] = fx->lastId();
    return j;
}

}  // namespace

void AddEffectsStateDump() {
    StateDump::AddProvider("effects", EffectState);
}

}  // namespace td
