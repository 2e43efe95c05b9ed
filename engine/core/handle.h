// Generational handles for engine objects. Every GameObject and Component owns one slot in
// the handle table; a handle is (index, generation) and resolves to null once the object is
// destroyed, and stays null when the slot is recycled. Index 0 is the null handle.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace td {

class Object;

struct ObjectHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNull() const { return index == 0; }
    friend bool operator==(const ObjectHandle&, const ObjectHandle&) = default;
};

struct ObjectHandleHash {
    size_t operator()(const ObjectHandle& h) const {
        // Both halves count where size_t is 32 bits wide too (the web build).
        return std::hash<uint64_t>{}((uint64_t(h.index) << 32) ^ uint64_t(h.generation));
    }
};

// The table is process-wide and main-thread only. Do not store the raw pointer it returns.
class HandleTable {
public:
    static ObjectHandle Allocate(Object* obj);
    static void Release(ObjectHandle h);
    static Object* Resolve(ObjectHandle h) {
        auto& s = Slots();
        if (h.index == 0 || h.index >= s.size()) return nullptr;
        const Slot& slot = s[h.index];
        return slot.generation == h.generation ? slot.object : nullptr;
    }
    static size_t LiveCount();
    // Asks the memory system for h's slot ahead of a walk that will resolve or release it;
    // nothing is read or changed.
    static void Prefetch(ObjectHandle h) {
        auto& s = Slots();
        if (h.index < s.size()) __builtin_prefetch(&s[h.index]);
    }

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    // Inline, as every Ref read goes through Resolve. A class member rather than a function's
    // static: an empty vector needs no start-up code, so a read checks no first-use guard. Slot 0,
    // the null handle, is made by the first Allocate.
    static std::vector<Slot>& Slots() { return s_slots; }
    static inline std::vector<Slot> s_slots;
    static std::vector<uint32_t>& FreeList();
};

}  // namespace td
