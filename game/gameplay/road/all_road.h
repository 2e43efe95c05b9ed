// AllRoad: the road container, a component on a scene object of the game scene. It builds a road
// from its template as a child of its own object and clears it again; it holds at most one road.
//
// Placement: a road stands at local (0, 0, -100) under the container, while its elements stand at
// the world positions they have in the template (TheRoad.Info). The container's object therefore
// stands at world (0, 0, 100), so that the road root sits at the world origin and the road and its
// elements line up.
#pragma once
#include <glm/vec3.hpp>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "game/frame/base_behavior.h"
#include "game/frame/pool_comp.h"

namespace td {

class TheRoad;

class AllRoad : public BaseBehavior {
    TD_COMPONENT(AllRoad, BaseBehavior)
  public:
    static constexpr glm::vec3 kRoadLocalPosition{0.f, 0.f, -100.f};
    static constexpr glm::vec3 kContainerPosition{0.f, 0.f, 100.f};

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("roadList", &AllRoad::roadList)("roadPool", &AllRoad::roadPool)("createRoadList",
                                                                          &AllRoad::createRoadList);
    }

    // The one container, set in its first init phase; nullptr when none is alive.
    static AllRoad* Instance() { return _instance.Alive() ? _instance.Get() : nullptr; }

    // Set in the scene; not read.
    std::vector<Ref<GameObject>> roadList;
    // Optional pool object, destroyed when the road is cleared; never filled.
    Ref<Pool_Comp> roadPool;
    // The roads made here (at most one).
    std::vector<Ref<GameObject>> createRoadList;

    // Clears the container (the road is destroyed at the end of the frame).
    void DesObjAll();
    // Builds road number index under the container and returns its road component; nullptr (logged
    // once per road) when the template is missing or is not a road. target has no effect.
    TheRoad* CreateOne(const glm::vec3& target, int index);

    // The road template for a road number, from the hub's asset cache (or this container's own
    // cache when the hub has no asset manager); nullptr when missing or broken.
    std::shared_ptr<TemplateAsset> RoadTemplate(int index);

  protected:
    void OnInitFirst() override;
    void OnInitSecond() override {}
    void OnUpdate() override {}

  private:
    static inline Ref<AllRoad> _instance;
    std::unordered_map<std::string, std::shared_ptr<TemplateAsset>> m_ownCache;
    std::set<std::string> m_reported;
};

}  // namespace td
