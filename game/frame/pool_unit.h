// The unit contract of the object pools: every pooled unit owns a state record saying whether
// it is idle or handed out, knows the list that owns it and can give itself back to it.
// This layer knows nothing of scene objects; pooled_behavior_unit.h and pool_comp.h put it on
// components.
#pragma once
#include <memory>

namespace td {

enum class Pool_Type : int { Idle = 0, Work = 1 };

struct Pool_UnitState {
    Pool_Type InPool = Pool_Type::Idle;
};

// Common base of the unit lists, so a unit can be told its owner without knowing its type.
// Lists are owned through shared_ptr (the pools do so) and units keep only a weak link to them.
class Pool_UnitListBase : public std::enable_shared_from_this<Pool_UnitListBase> {
  public:
    virtual ~Pool_UnitListBase() = default;
};

class Pool_Unit {
  public:
    virtual ~Pool_Unit() = default;
    virtual Pool_UnitState& state() = 0;
    // Tells the unit which list owns it.
    virtual void setParentList(Pool_UnitListBase* parentList) = 0;
    // Gives the unit back to its owning list.
    virtual void restore() = 0;
};

}  // namespace td
