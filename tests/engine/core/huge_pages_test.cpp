// The heap asked for huge pages: all of it once the game starts, and the part it grows into
// later once a scene is loaded. Only how memory is mapped changes, so the kernel's own account
// of the mappings is what is checked.
#include "engine/core/huge_pages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Whether the kernel gives huge pages to memory that asks ("always" or "madvise").
bool HugePagesOffered() {
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(f, modes);
    return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

constexpr size_t kMB = size_t(1) << 20;

}  // namespace

TEST(HugePages, TheHeapIsAskedAtStartAndAgainAsItGrows) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own";
#endif
    if (!HugePagesOffered()) GTEST_SKIP() << "this kernel offers no huge pages";
    EXPECT_EQ(td::huge_pages::Census().advised, 0u) << "nothing is asked before Prefer";
    td::huge_pages::Prefer();
    const td::huge_pages::HeapPages start = td::huge_pages::Census();
    // The first step is taken at once, and all of it but its ends (not on a huge page's
    // boundary) is asked.
    EXPECT_GE(start.heap, 32 * kMB);
    EXPECT_GE(start.advised + 4 * kMB, start.heap);
    // The game allocating well past the first step: the heap grows into memory not asked yet.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (size_t total = 0; total < start.heap + 48 * kMB; total += 64 << 10)
        blocks.emplace_back(new char[64 << 10]);
    const td::huge_pages::HeapPages grown = td::huge_pages::Census();
    ASSERT_GT(grown.heap, start.heap);
    EXPECT_LT(grown.advised + 4 * kMB, grown.heap) << "the new part has not been asked";
    td::huge_pages::Refresh();
    const td::huge_pages::HeapPages refreshed = td::huge_pages::Census();
    EXPECT_GE(refreshed.advised + 6 * kMB, refreshed.heap) << "all of it is asked now";
    EXPECT_GE(refreshed.advised, start.advised);
    // Asking again changes nothing.
    td::huge_pages::Refresh();
    EXPECT_EQ(td::huge_pages::Census().advised, refreshed.advised);
}
