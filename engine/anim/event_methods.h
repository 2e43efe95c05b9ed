// EventMethods<T>: a small table a component uses to implement InvokeEventMethod, naming the
// methods that animation events may call:
//
//     bool InvokeEventMethod(const std::string& m, const EventArg& a) override {
//         static const auto table = EventMethods<NpcNumber>()
//             .Add("PlayNumberAnimator", &NpcNumber::PlayNumberAnimator)
//             .Add("ChuiZiEffect", &NpcNumber::ChuiZiEffect);
//         return table.Invoke(*this, m, a) || Super::InvokeEventMethod(m, a);
//     }
//
// A method may take nothing, an int, a float, a string or the whole EventArg; it receives the
// event's value of that type (0 or "" when the event carries another kind or none).
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"

namespace td {

template <class T>
class EventMethods {
  public:
    EventMethods& Add(std::string name, void (T::*fn)()) {
        return Put(std::move(name), [fn](T& t, const EventArg&) { (t.*fn)(); });
    }
    EventMethods& Add(std::string name, void (T::*fn)(int)) {
        return Put(std::move(name), [fn](T& t, const EventArg& a) { (t.*fn)(a.i); });
    }
    EventMethods& Add(std::string name, void (T::*fn)(float)) {
        return Put(std::move(name), [fn](T& t, const EventArg& a) { (t.*fn)(a.f); });
    }
    EventMethods& Add(std::string name, void (T::*fn)(const std::string&)) {
        return Put(std::move(name), [fn](T& t, const EventArg& a) { (t.*fn)(a.s); });
    }
    EventMethods& Add(std::string name, void (T::*fn)(const EventArg&)) {
        return Put(std::move(name), [fn](T& t, const EventArg& a) { (t.*fn)(a); });
    }
    // Calls the method named `method` on self; false when the table has no such name.
    bool Invoke(T& self, const std::string& method, const EventArg& arg) const {
        for (auto& e : m_entries)
            if (e.first == method) {
                e.second(self, arg);
                return true;
            }
        return false;
    }
    bool Has(const std::string& method) const {
        for (auto& e : m_entries)
            if (e.first == method) return true;
        return false;
    }

  private:
    using Call = std::function<void(T&, const EventArg&)>;
    EventMethods& Put(std::string name, Call call) {
        for (auto& e : m_entries)
            if (e.first == name) {
                e.second = std::move(call);
                return *this;
            }
        m_entries.emplace_back(std::move(name), std::move(call));
        return *this;
    }
    std::vector<std::pair<std::string, Call>> m_entries;
};

}  // namespace td
