/*
 * Recycles battle balls: idle ones wait in a list per key, a take pops from the back, and a
 * template is instantiated when the list yields none. A record per object handle tells whether a
 * ball is pooled or out, and on which lease; SetPools and GetPools write these records, while the
 * lease queries only read them. Pooling also deactivates the ball, so recycling and the side
 * counts go by the active flag of each side parent's children. BlueObj and RedObj should be set
 * before balls are made, since a new ball is parented under them.
 */
#include "game/gameplay/balls/child_monster_pools.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "game/data/user.h"
#include "game/frame/msg_mng.h"
#include "game/gameplay/balls/ball.h"
#include "game/gameplay/skins/skins.h"

namespace td {

std::unique_ptr<ChildMonsterPools> ChildMonsterPools::m_instance;

ChildMonsterPools& ChildMonsterPools::Instance() {
    if (!m_instance) m_instance = std::make_unique<ChildMonsterPools>();
    return *m_instance;
}

// References obtained earlier from Instance() dangle after this; the next Instance() call starts
// with empty pools and leases from 1 again.
void ChildMonsterPools::ResetForTests() {
    m_instance.reset();
}

// Looks up without inserting, so asking about an unknown object leaves no record behind.
ChildMonsterPools::Record* ChildMonsterPools::Find(const GameObject* obj) {
    auto it = m_records.find(obj->Handle());
    return it == m_records.end() ? nullptr : &it->second;
}

const ChildMonsterPools::Record* ChildMonsterPools::Find(const GameObject* obj) const {
    auto it = m_records.find(obj->Handle());
    return it == m_records.end() ? nullptr : &it->second;
}

void ChildMonsterPools::SetPools(const std::string& key, GameObject* obj) {
    if (!obj) return;
    if (!PonlsDict) PonlsDict = std::make_unique<std::map<std::string, std::vector<Ref<GameObject>>>>();
    // Creates the record for an object seen for the first time, so a ball that GetPools never
    // handed out can be pooled too.
    Record& rec = m_records[obj->Handle()];
    if (rec.pooled) {
        // Pooling it again would hand the same ball to two owners later.
        LogWarning("ChildMonsterPools: '" + obj->name() + "' is already in a pool; not added to " + key +
                   " again");
        return;
    }
    rec.pooled = true;
    // Clearing the lease ends the borrower's claim: a later ReturnLeased with the old number no
    // longer matches.
    rec.lease = 0;
    (*PonlsDict)[key].push_back(Ref<GameObject>(obj));
    obj->SetActive(false);
}

GameObject* ChildMonsterPools::GetPools(const std::string& key, GameObject* /*obj*/) {
    if (!PonlsDict) PonlsDict = std::make_unique<std::map<std::string, std::vector<Ref<GameObject>>>>();
    GameObject* ball = nullptr;
    auto it = PonlsDict->find(key);
    if (it != PonlsDict->end()) {
        auto& list = it->second;
        while (!list.empty() && !ball) {
            Ref<GameObject> last = list.back();
            list.pop_back();
            ball = last.Get();  // balls of a torn-down world are simply dropped
        }
    }
    if (ball) {
        ball->SetActive(true);
    } else {
        ball = MakeBall(key);
        if (!ball) return nullptr;
    }
    // A newly made ball gets its record here. Numbers start at 1 and are not reused, so 0 can mean
    // "no lease": a ball taken on lease 5, pooled and taken again on, say, lease 9 ignores a late
    // return for 5.
    Record& rec = m_records[ball->Handle()];
    rec.pooled = false;
    rec.lease = m_nextLease++;
    return ball;
}

void ChildMonsterPools::Prefetch(const std::string& key, size_t skip, size_t count) const {
    if (!PonlsDict) return;
    auto it = PonlsDict->find(key);
    if (it == PonlsDict->end()) return;
    const auto& list = it->second;  // handed out from the back
    // Counts from the back, as GetPools does: with 10 idle balls, skip 2 and count 3 touch indices
    // 7, 6 and 5.
    for (size_t i = skip; i < skip + count && i < list.size(); ++i)
        if (GameObject* ball = list[list.size() - 1 - i].Get()) ball->Prefetch();
}

GameObject* ChildMonsterPools::MakeBall(const std::string& key) {
    // A reference into the map, so the template loaded below stays cached for later balls of this
    // key.
    std::shared_ptr<TemplateAsset>& tmpl = m_templates[key];
    // The template lives in one world's template space; a new world needs it loaded again.
    if (!tmpl || !tmpl->root()) {
        // A template found missing stays missing for this registry: a formation asking for a
        // hundred figures logs it once, not a hundred times.
        if (m_missingTemplates.count(key)) return nullptr;
        tmpl = AssetDatabase::Load<TemplateAsset>(TemplateFolder + key);
    }
    if (!tmpl || !tmpl->root()) {
        m_missingTemplates.insert(key);
        LogError(std::string(TemplateFolder) + key);
        return nullptr;
    }
    // Any key other than RedKey is treated as blue: blue parent and the player's current skin.
    bool red = key == RedKey;
    GameObject* father = red ? RedObj.Get() : BlueObj.Get();
    GameObject* ball =
        World::Current().Instantiate(tmpl->root(), father ? father->transform() : nullptr, false);
    if (!ball) return nullptr;
    if (!red) {
        if (Transform* body = ball->transform()->Find(BlueKey))
            if (auto* r = body->gameObject()->GetComponent<MeshRenderer>())
                Skins::Dress(r, User::Instance()->Data().curPreId);
    }
    return ball;
}

uint64_t ChildMonsterPools::LeaseOf(const GameObject* obj) const {
    if (!obj) return 0;
    const Record* rec = Find(obj);
    return rec && !rec->pooled ? rec->lease : 0;
}

bool ChildMonsterPools::IsPooled(const GameObject* obj) const {
    if (!obj) return false;
    const Record* rec = Find(obj);
    return rec && rec->pooled;
}

bool ChildMonsterPools::ReturnLeased(const std::string& key, GameObject* obj, uint64_t lease) {
    // The zero test matters because LeaseOf also gives 0 for a pooled or unknown ball, which would
    // otherwise match a lease of 0.
    if (!obj || lease == 0 || LeaseOf(obj) != lease) return false;
    SetPools(key, obj);
    return true;
}

void ChildMonsterPools::HuiShouChildren(const std::string& key, GameObject* father) {
    if (!father) return;
    // Works on a copy, so the loop does not depend on the child list staying unchanged while balls
    // are reset and deactivated.
    std::vector<Ref<GameObject>> children;
    for (auto& c : father->children()) children.emplace_back(c.get());
    for (auto& ref : children) {
        GameObject* child = ref.Get();
        // Inactive children are passed over, which keeps balls already pooled from reaching
        // SetPools again.
        if (!child || !child->activeSelf()) continue;
        if (Ball* ball = child->GetComponent<Ball>()) ball->RevoidType();
        SetPools(key, child);
    }
}

void ChildMonsterPools::SetBlueMaterials(int id) {
    GameObject* blue = BlueObj.Get();
    if (!blue) return;
    // A skin without its material is logged once; the figures keep the look they have.
    if (!Skins::HasMaterial(id)) return;
    std::string material = MaterialFolder + std::to_string(id);
    for (auto& c : blue->children()) {
        Transform* t = c->transform();
        if (t->childCount() == 0) continue;
        if (auto* r = t->GetChild(0)->gameObject()->GetComponent<MeshRenderer>()) r->material = material;
    }
}

namespace {
int ActiveChildren(const GameObject* father) {
    int n = 0;
    if (father)
        for (auto& c : father->children())
            if (c->activeSelf()) ++n;
    return n;
}
}  // namespace

// Both counts are stored before the dispatch, so a handler that reads the fields sees the same
// numbers as the message.
void ChildMonsterPools::CheckBallShowNumber() {
    blueNumber = ActiveChildren(BlueObj.Get());
    redNunmber = ActiveChildren(RedObj.Get());
    MsgMng::Dispatch(MsgTypeEnum::SetVsNumberEvet, {blueNumber, redNunmber});
}

// Looks only at balls in the pool list; those out on a lease are not in it and do not affect the
// answer. A key without a list counts as over.
bool ChildMonsterPools::IsAllOver(const std::string& key) const {
    if (!PonlsDict) return true;
    auto it = PonlsDict->find(key);
    if (it == PonlsDict->end()) return true;
    for (auto& ref : it->second)
        if (GameObject* go = ref.Get(); go && go->activeSelf()) return false;
    return true;
}

// Changes only the active flag: lists and records stay as they are, and balls that are out are not
// reached.
void ChildMonsterPools::Recovery() {
    if (!PonlsDict) return;
    for (auto& [key, list] : *PonlsDict)
        for (auto& ref : list)
            if (GameObject* go = ref.Get(); go && go->activeSelf()) go->SetActive(false);
}

int ChildMonsterPools::PooledCount(const std::string& key) const {
    if (!PonlsDict) return 0;
    auto it = PonlsDict->find(key);
    if (it == PonlsDict->end()) return 0;
    int n = 0;
    for (auto& ref : it->second)
        if (ref.Get()) ++n;
    return n;
}

}  // namespace td
