// A game killed at any moment (SIGKILL) while it writes and flushes: the store reopens intact,
// every flushed value is there, and a flush is all or nothing.
#include <signal.h>
#include <sys/mman.h>

#include <atomic>

#include "engine/core/log.h"
#include "prefs_fixture.h"

using namespace td;
using namespace td::testing_prefs;

namespace {

constexpr int kKeys = 20;

std::string ValueFor(int64_t round, int key) {
    return std::string(150 + key, char('a' + (round + key) % 26)) + std::to_string(round);
}

// What the writer has surely flushed: set only after Flush() returned true.
struct Shared {
    std::atomic<int64_t> flushed{0};
};

[[noreturn]] void WriteForever(const std::string& file, Shared* shared) {
    PrefsStore s;
    if (!s.Open(file)) _exit(3);
    for (int64_t round = s.GetInt("round") + 1;; ++round) {
        for (int k = 0; k < kKeys; ++k) s.SetString("k" + std::to_string(k), ValueFor(round, k));
        s.SetInt("round", round);
        if (round % 7 == 0) s.DeleteKey("k3");  // deletions are part of the batch too
        if (!s.Flush()) _exit(4);
        shared->flushed.store(round);
    }
}

}  // namespace

TEST_F(PrefsTest, KilledWriterNeverCorruptsWhatWasFlushed) {
    void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    auto* shared = new (mem) Shared();

    // Kills at different moments: while opening, creating the store, in the middle of flushes;
    // the last one only once several rounds are surely on disk, so the test always has weight.
    const int delaysUs[] = {0, 300, 1000, 2500, 6000, 15000, -1};
    int64_t lastRound = 0;
    for (int delay : delaysUs) {
        SCOPED_TRACE("kill after " + std::to_string(delay) + " us");
        int64_t before = shared->flushed.load();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) WriteForever(file, shared);
        if (delay >= 0) {
            usleep(useconds_t(delay));
        } else {
            for (int i = 0; i < 4000 && shared->flushed.load() < before + 3; ++i) usleep(500);
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own, code " << WEXITSTATUS(status);
        int64_t surelyFlushed = shared->flushed.load();

        ScopedLogCapture log;
        PrefsStore s;
        ASSERT_TRUE(s.Open(file));
        EXPECT_FALSE(log->Contains(LogLevel::Error, "")) << "the store reopens without complaint";
        int64_t round = s.GetInt("round");
        // At most the flush in progress is lost or kept, never anything flushed before it.
        EXPECT_GE(round, surelyFlushed);
        EXPECT_LE(round, surelyFlushed + 1);
        EXPECT_GE(round, lastRound);
        for (int k = 0; k < kKeys; ++k) {
            SCOPED_TRACE("key " + std::to_string(k));
            if (round == 0 || (k == 3 && round % 7 == 0))
                EXPECT_FALSE(s.HasKey("k" + std::to_string(k)));
            else
                EXPECT_EQ(s.GetString("k" + std::to_string(k)), ValueFor(round, k));
        }
        lastRound = round;
        s.Close();
        shared->flushed.store(round);
    }
    EXPECT_GE(lastRound, 3);
    munmap(mem, sizeof(Shared));
}
