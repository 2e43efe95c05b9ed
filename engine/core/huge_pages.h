#pragma once

#include <cstddef>

// Backing the ordinary heap with the kernel's 2 MB pages where it offers them (Linux's
// transparent huge pages, on request). A frame reads and writes a few hundred kilobytes of
// objects spread over the heap, in many 4 KB pages; every miss in the address-translation
// caches is a page-table walk, which a busy machine's memory makes slow. In 2 MB pages the same
// objects sit in a few. Nothing is moved or read: only how the memory is mapped.
namespace td::huge_pages {

// Once, as the process starts: the heap grows in large steps from now on, and what it holds is
// asked for huge pages. Does nothing where the system has none to give.
void Prefer();

// Asks again for the heap as it is now, which may have grown since. World::LoadSceneNow calls
// it, so a scene is built in memory already asked. Nothing before Prefer.
void Refresh();

// How the heap is mapped now, from the kernel's own account (all 0 where it cannot be told).
struct HeapPages {
    size_t heap = 0;     // bytes of heap mapped
    size_t advised = 0;  // of them, asked for huge pages
    size_t huge = 0;     // of them, in huge pages now
};
HeapPages Census();

}  // namespace td::huge_pages
