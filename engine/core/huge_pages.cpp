#include "engine/core/huge_pages.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace td::huge_pages {

#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(MADV_HUGEPAGE) && defined(M_TOP_PAD)

namespace {

constexpr uintptr_t kHuge = uintptr_t(2) << 20;
// What the heap grows by at a time: the busiest road and its war fit in the first step.
constexpr int kStep = 32 << 20;

bool g_preferred = false;

// Reads the kernel's list of this process's mappings; `line` gets each line, `heap` whether
// the mapping it belongs to is the heap.
template <class F>
void ForEachMapLine(const char* path, F&& line) {
    FILE* f = std::fopen(path, "r");
    if (!f) return;
    char text[512];
    bool heap = false;
    while (std::fgets(text, sizeof text, f)) {
        unsigned long b = 0, e = 0;
        char dash = 0;
        // A mapping's own line starts "begin-end perms ..."; the lines under it are "Key: value".
        if (std::sscanf(text, "%lx%c%lx", &b, &dash, &e) == 3 && dash == '-') {
            heap = std::strstr(text, "[heap]") != nullptr;
            line(text, heap, uintptr_t(b), uintptr_t(e), true);
        } else {
            line(text, heap, 0, 0, false);
        }
    }
    std::fclose(f);
}

}  // namespace

void Prefer() {
    if (g_preferred) return;
    g_preferred = true;
    // The heap grows in large steps and keeps them: a step given back and taken again would be
    // memory never asked for huge pages. Large blocks come from the heap too, rather than from
    // mappings of their own made and unmade with every large vector (where the allocator would
    // get by itself once the first large blocks are freed).
    mallopt(M_TOP_PAD, kStep);
    mallopt(M_TRIM_THRESHOLD, 2 * kStep);
    mallopt(M_MMAP_THRESHOLD, kStep);
    // The first large step now, so the first scene's objects already land in memory asked for
    // huge pages: small blocks until the break moves, all given back (the heap keeps the step).
    void* const before = sbrk(0);
    std::vector<void*> blocks;
    blocks.reserve(64);
    while (sbrk(0) == before && blocks.size() < 64) blocks.push_back(std::malloc(64 << 10));
    for (void* b : blocks) std::free(b);
    Refresh();
}

void Refresh() {
    if (!g_preferred) return;
    // The whole heap each time: asking again for a part already asked is free, and a part the
    // heap gave back and took again is asked anew.
    ForEachMapLine("/proc/self/maps", [](const char*, bool heap, uintptr_t b, uintptr_t e, bool mapping) {
        if (!mapping || !heap) return;
        // Whole huge pages only: the kernel maps nothing else huge.
        const uintptr_t from = (b + kHuge - 1) & ~(kHuge - 1);
        const uintptr_t to = e & ~(kHuge - 1);
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    });
}

HeapPages Census() {
    HeapPages out;
    size_t size = 0;
    ForEachMapLine("/proc/self/smaps",
                   [&](const char* text, bool heap, uintptr_t b, uintptr_t e, bool mapping) {
                       if (!heap) return;
                       unsigned long kb = 0;
                       if (mapping) {
                           size = size_t(e - b);
                           out.heap += size;
                       } else if (std::sscanf(text, "AnonHugePages: %lu kB", &kb) == 1) {
                           out.huge += size_t(kb) * 1024;
                       } else if (std::strncmp(text, "VmFlags:", 8) == 0 && std::strstr(text, " hg")) {
                           out.advised += size;
                       }
                   });
    return out;
}

#else

void Prefer() {}
void Refresh() {}
HeapPages Census() {
    return {};
}

#endif

}  // namespace td::huge_pages
