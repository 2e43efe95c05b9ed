/*
 * Holds delayed calls in an unsorted list and runs those that have come due. Post turns a delay
 * into an absolute due time and gives each call a rising id. Pump moves the due calls into a local
 * list before it runs the first, so handlers can post and cancel meanwhile; m_pumping lets Cancel
 * reach the calls that have already left m_items.
 */
#include "platform/deferred_queue.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace td {

DeferredQueue::DeferredQueue() : m_clock([] { return Time::timeAsDouble(); }) {}

uint64_t DeferredQueue::Post(double delaySeconds, std::function<void()> fn) {
    const uint64_t id = m_nextId++;
    // A negative delay counts as zero, so the call is due at the next pump.
    m_items.push_back({Now() + std::max(0.0, delaySeconds), id, std::move(fn)});
    return id;
}

bool DeferredQueue::Cancel(uint64_t id) {
    if (m_pumping)
        for (auto& i : *m_pumping)
            if (i.id == id && i.fn) {
                // Emptied, not erased, because Pump walks this list by index. A call that has
                // started is empty already, so cancelling it from inside its own handler returns
                // false.
                i.fn = nullptr;
                return true;
            }
    return std::erase_if(m_items, [id](const Item& i) { return i.id == id; }) > 0;
}

double DeferredQueue::NextDue() const {
    double best = -1;
    for (auto& i : m_items)
        if (best < 0 || i.due < best) best = i.due;
    return best;
}

int DeferredQueue::Pump() {
    const double now = Now();
    const uint64_t lastId = m_nextId;  // calls posted from here on wait for the next pump
    std::vector<Item> due;
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->due <= now && it->id < lastId) {
            due.push_back(std::move(*it));
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Item& a, const Item& b) {
        return a.due != b.due ? a.due < b.due : a.id < b.id;
    });
    m_pumping = &due;
    int ran = 0;
    for (size_t i = 0; i < due.size(); ++i) {
        if (!due[i].fn) continue;  // cancelled by an earlier call of this pump
        auto fn = std::move(due[i].fn);
        due[i].fn = nullptr;
        ++ran;
        // A failing handler must not keep the other answers of this pump from arriving.
        try {
            fn();
        } catch (const std::exception& e) {
            LogError(std::string("outside service event failed: ") + e.what());
        } catch (...) {
            LogError("outside service event failed: unknown exception");
        }
    }
    m_pumping = nullptr;
    return ran;
}

}  // namespace td
