// The callback types of the application frame and the multicast list the hub's frame-update
// delegate is made of.
//
// FloatValueHandler takes the frame time in seconds, TimerHandler the timer that fired,
// CallbackHandler nothing. Bind them to a method with Handler<...>::Bind<&T::Method>(obj): two
// handlers of the same method on the same object compare equal, so they can be removed again.
//
// CallbackList differs from a bare multicast in one way that matters for a game whose objects
// come and go: a handler bound to a scene object that has been destroyed is dropped instead of
// called, so a component that forgets to unsubscribe cannot be called after it is gone.
#pragma once
#include <utility>
#include <vector>

#include "engine/core/delegate.h"

namespace td {

class MyTimer;

using FloatValueHandler = Handler<void(float)>;
using TimerHandler = Handler<void(MyTimer&)>;
using CallbackHandler = Handler<void()>;

template <class... A>
class CallbackList {
  public:
    using HandlerType = Handler<void(A...)>;

    void Add(HandlerType h) { m_handlers.push_back(std::move(h)); }
    CallbackList& operator+=(HandlerType h) {
        Add(std::move(h));
        return *this;
    }
    // Removes the last handler equal to h (as a multicast delegate does).
    void Remove(const HandlerType& h) {
        for (size_t i = m_handlers.size(); i-- > 0;) {
            if (m_handlers[i] == h) {
                m_handlers.erase(m_handlers.begin() + long(i));
                return;
            }
        }
    }
    CallbackList& operator-=(const HandlerType& h) {
        Remove(h);
        return *this;
    }
    // Removes every handler that calls into target (used when a service is thrown away).
    void RemoveTarget(const void* target) {
        std::erase_if(m_handlers, [&](const HandlerType& h) { return h.Target() == target; });
    }
    bool Empty() const { return m_handlers.empty(); }
    size_t Count() const { return m_handlers.size(); }
    void Clear() { m_handlers.clear(); }

    // Calls the handlers in the order they were added. The call goes over a snapshot, so a
    // handler added or removed during it takes effect from the next call on.
    void Invoke(A... a) {
        if (m_handlers.empty()) return;
        std::erase_if(m_handlers, [](const HandlerType& h) { return h.OwnerDestroyed(); });
        const std::vector<HandlerType> snapshot = m_handlers;
        for (auto& h : snapshot)
            if (h && !h.OwnerDestroyed()) h(a...);
    }
    void operator()(A... a) { Invoke(a...); }

  private:
    std::vector<HandlerType> m_handlers;
};

}  // namespace td
