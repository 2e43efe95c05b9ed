// Staged tasks as C++20 coroutines:
//
//     Task Init::Boot() { co_await Wait(0.5f); ...; co_await NextFrame(); co_await EndOfFrame(); }
//     StartCoroutine(Boot());
//
// A task runs on a host component: it runs at once up to its first wait, then resumes in the
// frame loop (time and frame waits at step 5, end-of-frame waits at step 9). It stops when the
// host's object is deactivated or the host is destroyed, or through its handle. A task may
// co_await another Task, which runs inside it. Exceptions end the task and are logged with the
// host component's name.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/object.h"

namespace td {

class Component;
struct TaskState;

class Task {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        std::exception_ptr exception;
        TaskState* state = nullptr;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : m_h(h) {}
    Task(Task&& o) noexcept : m_h(o.m_h) { o.m_h = {}; }
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (m_h) m_h.destroy();
            m_h = o.m_h;
            o.m_h = {};
        }
        return *this;
    }
    Task(const Task&) = delete;
    ~Task() {
        if (m_h) m_h.destroy();
    }
    Handle Release() {
        Handle h = m_h;
        m_h = {};
        return h;
    }
    bool Valid() const { return bool(m_h); }

    // Awaiting a task runs it as part of the awaiting one.
    bool await_ready() const noexcept { return !m_h || m_h.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
    void await_resume() {
        if (m_h && m_h.promise().exception) std::rethrow_exception(m_h.promise().exception);
    }

private:
    Handle m_h;
};

enum class WaitKind { None, Time, Frame, EndOfFrame };

// Awaitables. They may only be awaited inside a Task running on the scheduler.
struct Wait {
    float seconds;
    explicit Wait(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept;
    void await_resume() const noexcept {}
};
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept;
    void await_resume() const noexcept {}
};

// Identifies a started task; reads as not running once it has finished or was stopped.
class TaskHandle {
public:
    TaskHandle() = default;
    bool Running() const;
    uint64_t id() const { return m_id; }
    explicit operator bool() const { return Running(); }

private:
    friend class TaskScheduler;
    explicit TaskHandle(uint64_t id) : m_id(id) {}
    uint64_t m_id = 0;
};

struct TaskState {
    uint64_t id = 0;
    ObjectHandle host;
    Task::Handle root;
    std::coroutine_handle<> leaf;  // the innermost coroutine to resume
    WaitKind wait = WaitKind::None;
    double wakeTime = 0;
    uint64_t wakeFrame = 0;
    bool done = false;
    bool stopped = false;
};

class TaskScheduler {
public:
    ~TaskScheduler();
    TaskHandle Start(Component* host, Task task);
    void Stop(uint64_t id);
    void StopAllFor(ObjectHandle host);
    void StopAll();
    bool IsRunning(uint64_t id) const;
    // Frame loop: step 5 resumes time and frame waits, step 9 end-of-frame waits.
    void ResumeTimed();
    void ResumeEndOfFrame();
    size_t Count() const;

    static TaskScheduler* Current();
    static TaskState* RunningState();

private:
    void Resume(TaskState& s);
    // Marks a task finished or stopped (once per task) and takes it off its host's count.
    void Finish(TaskState& s);
    void Collect();
    std::vector<std::unique_ptr<TaskState>> m_tasks;
    // Tasks not yet finished, by their host's handle slot (a slot reused by another object
    // shares the count). Every component deactivated or destroyed asks to stop its tasks and
    // almost none has any: the count answers them without walking the tasks.
    std::vector<uint32_t> m_liveBySlot;
    // What a frame's passes would find, so that they look at no task when none is due (most
    // frames: tasks mostly wait for seconds). Lower bounds of the frame and time waits' wake-ups,
    // exact after a pass that resumed tasks; whether a task may wait for the end of the frame;
    // whether a task may have ended since the finished ones were last taken out.
    uint64_t m_firstFrameWake = UINT64_MAX;
    double m_firstTimeWake = std::numeric_limits<double>::infinity();
    bool m_endOfFrameWaits = false;
    bool m_collectable = false;
    void NoteWait(const TaskState& s);
    void RecountWaits();
    uint64_t m_nextId = 1;
    int m_depth = 0;
};

}  // namespace td
