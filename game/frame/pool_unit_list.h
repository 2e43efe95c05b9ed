// Pool_UnitList<T>: the idle and working units of one unit type. takeUnit<UT>() hands out the
// oldest idle unit or makes a new one; restoreUnit() takes a working unit back. Subclasses say
// how a unit is made (createNewUnit) and what a change of state means (OnUnitChangePool).
//
// How units of a unit family are made and held is given by a specialisation of
// Pool_UnitMaker<T>, declared next to the family's base class:
//     using Adopt = T* (*)(Body*);   // what createNewUnit receives to turn a made body into a UT
//     using Holder = ...;            // how the lists hold a unit (a handle that knows when it died)
//     static Holder Hold(T*);  static T* Get(const Holder&);
//     template <class UT> static Pool_UnitKind<T> Kind();
// (C++ has no virtual member templates, so the "make a UT" request travels as a Pool_UnitKind.)
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <algorithm>
#include <any>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "game/frame/pool_unit.h"

namespace td {

template <class T>
struct Pool_UnitMaker;

// A request for a unit of one concrete type.
template <class T>
struct Pool_UnitKind {
    std::type_index type = typeid(void);
    std::string name;                              // the type's name
    typename Pool_UnitMaker<T>::Adopt adopt = {};  // turns a made body into that type
};

template <class T>
class Pool_UnitList : public Pool_UnitListBase {
  public:
    using Maker = Pool_UnitMaker<T>;
    using Holder = typename Maker::Holder;

    // Hands out a unit of type UT: the oldest idle one, or a new one.
    template <class UT>
    UT* takeUnit() {
        static_assert(std::is_base_of_v<T, UT>, "a list hands out units of its family");
        return dynamic_cast<UT*>(takeUnit(Maker::template Kind<UT>()));
    }
    virtual T* takeUnit(const Pool_UnitKind<T>& kind) {
        T* unit = nullptr;
        // Idle units destroyed by someone else are forgotten on the way.
        while (!unit && !m_idleList.empty()) {
            unit = Maker::Get(m_idleList.front());
            m_idleList.erase(m_idleList.begin());
        }
        if (!unit) {
            unit = createNewUnit(kind);
            if (!unit) return nullptr;
            unit->setParentList(this);
            ++m_createdNum;
        }
        m_workList.push_back(Maker::Hold(unit));
        unit->state().InPool = Pool_Type::Work;
        OnUnitChangePool(unit);
        return unit;
    }

    // Takes a working unit of this list back; anything else (none, idle, another list's) is
    // ignored.
    virtual void restoreUnit(T* unit) {
        if (!unit || unit->state().InPool != Pool_Type::Work) return;
        auto it = std::find_if(m_workList.begin(), m_workList.end(),
                               [&](const Holder& h) { return Maker::Get(h) == unit; });
        if (it == m_workList.end()) return;
        m_workList.erase(it);
        m_idleList.push_back(Maker::Hold(unit));
        unit->state().InPool = Pool_Type::Idle;
        OnUnitChangePool(unit);
    }

    void setTemplate(std::any tmpl) { m_template = std::move(tmpl); }

    int createdNum() const { return m_createdNum; }
    size_t idleCount() const { return m_idleList.size(); }
    size_t workCount() const { return m_workList.size(); }

  protected:
    // After every change of a unit's state.
    virtual void OnUnitChangePool(T* unit) = 0;
    // Makes one new unit of the requested type (its state is set by the caller).
    virtual T* createNewUnit(const Pool_UnitKind<T>& kind) = 0;

    std::any m_template;
    std::vector<Holder> m_idleList;
    std::vector<Holder> m_workList;
    int m_createdNum = 0;
};

}  // namespace td
