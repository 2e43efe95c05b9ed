// DeferredQueue: how the local outside services hand their answers to the game. A service
// posts a call with a delay in seconds of game time; Pump(), run once before every frame on
// the main thread, makes the calls that are due, in the order of their due time and then of
// posting. Calls posted while a pump runs wait for the next pump, so an answer never arrives
// inside the call that caused it and a chain of zero-delay answers cannot spin one frame.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace td {

class DeferredQueue {
  public:
    // The clock is game time (Time::timeAsDouble()) unless a test sets its own.
    using Clock = std::function<double()>;
    DeferredQueue();
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    double Now() const { return m_clock(); }

    // Returns an id that Cancel() accepts.
    uint64_t Post(double delaySeconds, std::function<void()> fn);
    bool Cancel(uint64_t id);
    // Makes the calls due now; returns how many ran.
    int Pump();
    void Clear() { m_items.clear(); }
    size_t size() const { return m_items.size(); }
    // Game time of the earliest call, or a negative number when nothing waits.
    double NextDue() const;

  private:
    struct Item {
        double due;
        uint64_t id;
        std::function<void()> fn;
    };
    std::vector<Item> m_items;
    std::vector<Item>* m_pumping = nullptr;  // the calls of the running pump, so Cancel reaches them
    uint64_t m_nextId = 1;
    Clock m_clock;
};

}  // namespace td
