/*
 * Builds a road from its template under the container and remembers it for later removal.
 * CreateOne gets the template from RoadTemplate, places a copy and records it in createRoadList,
 * which DesObjAll empties. CreateOne clears nothing itself, so DesObjAll must run before it.
 */
#include "game/gameplay/road/all_road.h"

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "game/data/asset_path_util.h"
#include "game/data/assets_manager.h"
#include "game/frame/globals.h"
#include "game/gameplay/road/the_road.h"

namespace td {

void AllRoad::OnInitFirst() {
    _instance = Ref<AllRoad>(this);
}

void AllRoad::DesObjAll() {
    if (Pool_Comp* pool = roadPool.Get()) World::Current().Destroy(pool->gameObject());
    // Destroying the front entry is enough only while the list holds at most one road.
    if (!createRoadList.empty())
        if (GameObject* first = createRoadList.front().Get()) World::Current().Destroy(first);
    createRoadList = {};
}

std::shared_ptr<TemplateAsset> AllRoad::RoadTemplate(int index) {
    const std::string path = AssetPaths::Road(index);
    std::shared_ptr<Asset> asset;
    if (AssetsManager* assets = Globals::Instance().assetsManager()) {
        asset = assets->GetAsset(path, true);
    } else {
        auto it = m_ownCache.find(path);
        // A cached null is a remembered failure and is returned without loading again; a template
        // that has lost its root is reloaded.
        if (it != m_ownCache.end() && (!it->second || it->second->root())) return it->second;
        asset = AssetsManager::LoadLogged(path);
        m_ownCache[path] = std::dynamic_pointer_cast<TemplateAsset>(asset);
    }
    auto tmpl = std::dynamic_pointer_cast<TemplateAsset>(asset);
    if (!tmpl || !tmpl->root()) {
        if (m_reported.insert(path).second)
            LogError("AllRoad: road " + std::to_string(index) + " has no road template at '" + path +
                     "'; no road is built");
        return nullptr;
    }
    return tmpl;
}

TheRoad* AllRoad::CreateOne(const glm::vec3& /*target*/, int index) {
    std::shared_ptr<TemplateAsset> tmpl = RoadTemplate(index);
    if (!tmpl) return nullptr;
    // Checked on the template, so a wrong one leaves no stray copy in the scene.
    if (!tmpl->root()->GetComponent<TheRoad>()) {
        const std::string path = AssetPaths::Road(index);
        if (m_reported.insert(path).second)
            LogError("AllRoad: the template at '" + path + "' has no TheRoad on its root; no road is built");
        return nullptr;
    }
    GameObject* go = World::Current().Instantiate(tmpl->root());
    if (!go) return nullptr;
    Transform* t = go->transform();
    t->SetParent(transform(), true);
    // Set after parenting because it is relative to the container: 100 + (-100) puts the root at
    // world z 0. Info follows, once the root is in place.
    t->SetLocalPosition(kRoadLocalPosition);
    t->SetLocalScale(glm::vec3(1));
    TheRoad* road = go->GetComponent<TheRoad>();
    road->Info();
    go->SetActive(true);
    createRoadList.emplace_back(go);
    return road;
}

}  // namespace td
