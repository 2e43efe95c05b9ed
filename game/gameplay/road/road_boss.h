// RoadBoss: where a road's boss stands and how many it counts. The road importer puts one on the
// object "Boss" of every road, behind the finish line; the boss war reads the count from it (the
// boss's own behaviour, BossRole, is set up on this object's position with this count).
#pragma once
#include "engine/core/reflect.h"

namespace td {

class RoadBoss : public Component {
    TD_COMPONENT(RoadBoss, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("count", &RoadBoss::count);
    }

    // The boss's number on this road.
    int count = 1;
};

}  // namespace td
