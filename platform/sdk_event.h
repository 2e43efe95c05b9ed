// SdkEvent: the subscription list an outside SDK raises its events through. The game
// subscribes handlers made with Handler<...>::Bind (or Lambda with an owner); a handler whose
// engine object has been destroyed is skipped and dropped, so a torn-down wrapper is never
// called back. Adding a handler equal to one already subscribed keeps a single subscription:
// an SDK event never reaches the same method of the same object twice.
#pragma once
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/delegate.h"

namespace td {

template <class... A>
class SdkEvent {
  public:
    using HandlerType = Handler<void(A...)>;

    void Add(HandlerType h) {
        for (auto& existing : m_handlers)
            if (existing == h) return;
        m_handlers.push_back(std::move(h));
    }
    SdkEvent& operator+=(HandlerType h) {
        Add(std::move(h));
        return *this;
    }
    void Remove(const HandlerType& h) {
        std::erase_if(m_handlers, [&](const HandlerType& e) { return e == h; });
    }
    SdkEvent& operator-=(const HandlerType& h) {
        Remove(h);
        return *this;
    }
    bool Empty() const { return m_handlers.empty(); }
    void Clear() { m_handlers.clear(); }

    // Calls a snapshot of the handlers in subscription order.
    void Invoke(A... a) {
        std::erase_if(m_handlers, [](const HandlerType& h) { return !h || h.OwnerDestroyed(); });
        const std::vector<HandlerType> snapshot = m_handlers;
        for (auto& h : snapshot)
            if (!h.OwnerDestroyed()) h(a...);
    }

  private:
    std::vector<HandlerType> m_handlers;
};

}  // namespace td
