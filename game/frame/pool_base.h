// Pool_Base<UnitType, UnitList>: a pool component keyed by unit type; each unit type gets its own
// list (UnitList, a Pool_UnitList<UnitType>) on first request. The key is the type asked for.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <map>
#include <memory>
#include <typeindex>

#include "game/frame/base_behavior.h"

namespace td {

template <class UnitType, class UnitList>
class Pool_Base : public BaseBehavior {
  public:
    // The list for unit type T, made on first request.
    template <class T>
    UnitList* getList() {
        const std::type_index key(typeid(T));
        auto it = m_poolTale.find(key);
        if (it != m_poolTale.end()) return it->second.get();
        std::shared_ptr<UnitList> list = createNewUnitList(key);
        UnitList* raw = list.get();
        m_poolTale.emplace(key, std::move(list));
        return raw;
    }
    // A unit of type T from its list; nullptr when the unit handed out is not a T.
    template <class T>
    T* takeUnit() {
        UnitList* list = getList<T>();
        return list ? dynamic_cast<T*>(list->template takeUnit<T>()) : nullptr;
    }

  protected:
    void OnInitFirst() override {}
    void OnInitSecond() override {}
    void OnUpdate() override {}
    virtual std::shared_ptr<UnitList> createNewUnitList(std::type_index unitType) = 0;

    std::map<std::type_index, std::shared_ptr<UnitList>> m_poolTale;
};

}  // namespace td
