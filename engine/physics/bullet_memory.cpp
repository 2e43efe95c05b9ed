#include "engine/physics/bullet_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <LinearMath/btAlignedAllocator.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TD_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TD_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TD_POISON(p, n) ((void)(p), (void)(n))
#define TD_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace td::bullet_memory {

namespace {

// Address space only: pages are given as they are first touched. Smaller reservations are
// tried where a large one is refused.
constexpr uint64_t kReserves[] = {uint64_t(1) << 34, uint64_t(1) << 30, uint64_t(1) << 28};
constexpr size_t kHeader = 16;  // in front of every block: its size class and where it starts
// The start of the region is given its pages at once, when the game starts: the busiest road and
// its war use about 5.5 MB of it, so a road's first pushes and its first war do not stop on
// fresh pages (a couple of microseconds each) in the middle of a frame.
constexpr size_t kPrefaulted = size_t(8) << 20;
constexpr size_t kHugePage = size_t(2) << 20;

struct Region {
    char* base = nullptr;
    size_t size = 0;
    size_t used = 0;
    // Blocks given back, by size class, the latest last: the next request of that class gets it.
    std::unordered_map<size_t, std::vector<char*>> freeByClass;
};

Region& TheRegion() {
    static Region* r = new Region();  // outlives every physics world; never torn down
    return *r;
}

bool InRegion(const void* p) {
    const Region& r = TheRegion();
    return p >= r.base && p < r.base + r.size;
}

void* Allocate(size_t size, int alignment) {
    Region& r = TheRegion();
    const size_t align = alignment > int(kHeader) ? size_t(alignment) : kHeader;
    // Room for the header and for aligning the caller's memory after it.
    const size_t whole = (size + kHeader + align - 1) / align * align + (align - kHeader);
    const size_t sizeClass = whole * 64 + align / kHeader;
    char* block = nullptr;
    auto& list = r.freeByClass[sizeClass];
    if (!list.empty()) {
        block = list.back();
        list.pop_back();
    } else if (r.used + whole <= r.size) {
        block = r.base + r.used;
        r.used += whole;
    } else {
        // The region is spent (far beyond any war's needs): the ordinary heap, unordered, laid
        // out as Bullet's own allocator does (the block's start just before the caller's memory).
        char* real = static_cast<char*>(std::calloc(1, size + sizeof(void*) + align - 1));
        if (!real) return nullptr;
        char* user = real + sizeof(void*);
        user += (align - uintptr_t(user) % align) % align;
        reinterpret_cast<char**>(user)[-1] = real;
        return user;
    }
    TD_UNPOISON(block, whole);
    char* user = block + kHeader;
    user += (align - uintptr_t(user) % align) % align;
    reinterpret_cast<size_t*>(user)[-1] = sizeClass;
    reinterpret_cast<char**>(user)[-2] = block;
    std::memset(user, 0, size);  // as Bullet's own allocator hands memory out
    return user;
}

void Free(void* p) {
    if (!p) return;
    if (!InRegion(p)) {
        // From the ordinary heap (above, or Bullet's own allocator before the region was set).
        std::free(reinterpret_cast<char**>(p)[-1]);
        return;
    }
    char* user = static_cast<char*>(p);
    const size_t sizeClass = reinterpret_cast<size_t*>(user)[-1];
    char* block = reinterpret_cast<char**>(user)[-2];
    TD_POISON(block, sizeClass / 64);
    TheRegion().freeByClass[sizeClass].push_back(block);
}

// Gives [p, p + n) its pages now; the kernel's populate where it has one, else a write a page.
void Prefault(char* p, size_t n) {
#if defined(MADV_POPULATE_WRITE)
    if (madvise(p, n, MADV_POPULATE_WRITE) == 0) return;
#endif
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    for (size_t at = 0; at < n; at += page) static_cast<volatile char*>(p)[at] = 0;
}

}  // namespace

void Install() {
    static bool tried = false;
    if (tried) return;
    tried = true;
#if defined(__EMSCRIPTEN__)
    // A browser's memory is one heap that grows as it is used: no address space to reserve.
    return;
#endif
    Region& r = TheRegion();
    for (uint64_t wanted : kReserves) {
        if (wanted > uint64_t(SIZE_MAX) / 2) continue;  // more than a small address space holds
        const size_t reserve = size_t(wanted);
        // One huge page more than asked, so the region can start on a huge page's boundary.
        void* base = mmap(nullptr, reserve + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) continue;
        const uintptr_t at = (uintptr_t(base) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
        r.base = reinterpret_cast<char*>(at);
        r.size = reserve;
        break;
    }
    // Without a region Bullet keeps the ordinary heap.
    if (!r.base) return;
    const size_t first = std::min(r.size, kPrefaulted);
#if defined(MADV_HUGEPAGE)
    // The prefaulted start in 2 MB pages where the kernel gives them: a step's bodies, pairs and
    // solver rows then sit in four pages rather than two thousand. The rest of the region stays
    // in small pages, so a page first touched in a frame costs a small page's zeroing.
    madvise(r.base, first, MADV_HUGEPAGE);
#endif
    Prefault(r.base, first);
    btAlignedAllocSetCustomAligned(&Allocate, &Free);
}

}  // namespace td::bullet_memory
