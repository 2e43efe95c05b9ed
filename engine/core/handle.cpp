/*
 * Hands out and takes back the slots behind object handles. Allocate reuses the most recently
 * freed index before it grows the table, and Release moves the slot's generation on, so handles
 * still held to the old object stop resolving.
 */
#include "engine/core/handle.h"

#include <cassert>

namespace td {

std::vector<uint32_t>& HandleTable::FreeList() {
    static std::vector<uint32_t> list;
    return list;
}

ObjectHandle HandleTable::Allocate(Object* obj) {
    auto& slots = Slots();
    auto& free = FreeList();
    if (slots.empty()) slots.emplace_back();  // slot 0, the null handle
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = uint32_t(slots.size());
        slots.push_back({});
    }
    slots[index].object = obj;
    return {index, slots[index].generation};
}

void HandleTable::Release(ObjectHandle h) {
    auto& slots = Slots();
    assert(h.index != 0 && h.index < slots.size() && "releasing an unknown handle");
    Slot& s = slots[h.index];
    assert(s.generation == h.generation && "releasing a handle twice");
    s.object = nullptr;
    // After {5, 1} is released the slot reads generation 2, so {5, 1} stays null even once index 5
    // holds another object.
    ++s.generation;
    if (s.generation == 0) s.generation = 1;  // never hand out generation 0
    FreeList().push_back(h.index);
}

size_t HandleTable::LiveCount() { return Slots().empty() ? 0 : Slots().size() - 1 - FreeList().size(); }

}  // namespace td
