/*
 * Starts coroutine tasks on behalf of host components and resumes them from two passes of the
 * frame loop. A wait records in the task's TaskState what it waits for and suspends; a later pass
 * finds that record, and Resume continues the innermost coroutine. Scheduler, promises and
 * g_running share the state by raw pointer, so entries of ended tasks stay in m_tasks until no
 * pass or task run can still hold one.
 */
#include "engine/core/task.h"

#include <algorithm>
#include <cassert>

#include "engine/core/component.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace td {
namespace {
std::vector<TaskState*> g_running;  // innermost last: tasks may start tasks
}

// At the end of a nested task, control jumps straight to the awaiting coroutine, and leaf moves
// back to it so that its next wait resumes the right frame. A root has no continuation: the no-op
// handle returns control to Resume, which then sees root.done().
std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        if (p.state) p.state->leaf = p.continuation;
        return p.continuation;
    }
    return std::noop_coroutine();
}

// Nested tasks share the root's state. If A awaits B and B waits, leaf is B and the scheduler
// resumes B directly; when B ends, leaf is A again.
std::coroutine_handle<> Task::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
    auto& cp = m_h.promise();
    cp.continuation = parent;
    cp.state = parent.promise().state;
    if (cp.state) cp.state->leaf = m_h;
    return m_h;
}

namespace {
TaskState* StateOf(std::coroutine_handle<Task::promise_type> h) {
    TaskState* s = h.promise().state;
    assert(s && "Wait/NextFrame/EndOfFrame awaited outside a started task");
    return s;
}
}  // namespace

void Wait::await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept {
    TaskState* s = StateOf(h);
    s->wait = WaitKind::Time;
    s->wakeTime = Time::timeAsDouble() + double(seconds);
    // Holds even a zero wait until the next frame: Wait(0) in frame 10 resumes in frame 11 at the
    // earliest.
    s->wakeFrame = Time::frameCount() + 1;
}

void NextFrame::await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept {
    TaskState* s = StateOf(h);
    s->wait = WaitKind::Frame;
    s->wakeFrame = Time::frameCount() + 1;
}

void EndOfFrame::await_suspend(std::coroutine_handle<Task::promise_type> h) noexcept {
    TaskState* s = StateOf(h);
    // No wake-up frame is needed: awaited before the end-of-frame pass, it resumes in the same
    // frame; awaited during the pass, in the next one, as a pass resumes a task at most once.
    s->wait = WaitKind::EndOfFrame;
}

bool TaskHandle::Running() const {
    TaskScheduler* s = TaskScheduler::Current();
    return s && m_id != 0 && s->IsRunning(m_id);
}

TaskScheduler::~TaskScheduler() { StopAll(); }

TaskScheduler* TaskScheduler::Current() {
    World* w = World::CurrentOrNull();
    return w ? &w->tasks() : nullptr;
}

TaskState* TaskScheduler::RunningState() { return g_running.empty() ? nullptr : g_running.back(); }

TaskHandle TaskScheduler::Start(Component* host, Task task) {
    if (!task.Valid()) return {};
    // On refusal the Task parameter still owns the coroutine and destroys it unstarted.
    if (!host || !host->gameObject() || !host->gameObject()->inScene() || !host->gameObject()->activeInHierarchy()) {
        LogError("Coroutine couldn't be started because the game object '" + (host ? host->name() : std::string("?")) +
                 "' is inactive!");
        return {};
    }
    auto st = std::make_unique<TaskState>();
    st->id = m_nextId++;
    st->host = host->Handle();
    st->root = task.Release();
    // Must be set before the first Resume, since the waits reach the scheduler's record through
    // the promise.
    st->root.promise().state = st.get();
    st->leaf = st->root;
    // Stays valid when the body starts more tasks and m_tasks grows, because the vector holds
    // pointers. Resume never collects, so the id can be read even if the task ended at once.
    TaskState* raw = st.get();
    m_tasks.push_back(std::move(st));
    if (raw->host.index >= m_liveBySlot.size()) m_liveBySlot.resize(size_t(raw->host.index) + 1, 0);
    ++m_liveBySlot[raw->host.index];
    Resume(*raw);
    return TaskHandle(raw->id);
}

void TaskScheduler::Resume(TaskState& s) {
    if (s.done) return;
    s.wait = WaitKind::None;
    g_running.push_back(&s);
    s.leaf.resume();
    g_running.pop_back();
    // Stop has already called Finish here; a second call would lower the host's count twice.
    if (s.stopped) {
        // Stopped from inside its own run: the frame can go now that it is suspended.
        if (s.root) s.root.destroy();
        s.root = {};
        m_collectable = true;
        return;
    }
    if (!s.root.done()) {
        NoteWait(s);
        return;
    }
    Finish(s);
    // An exception in a nested task is rethrown in the one awaiting it, so an uncaught one arrives
    // at the root.
    if (auto ex = s.root.promise().exception) {
        auto* host = static_cast<Component*>(HandleTable::Resolve(s.host));
        try {
            std::rethrow_exception(ex);
        } catch (const std::exception& e) {
            World::ReportException(host, "staged task", e.what());
        } catch (...) {
            World::ReportException(host, "staged task", "unknown exception");
        }
    }
    s.root.destroy();
    s.root = {};
    m_collectable = true;
}

// Only lowers the bounds: waits for frames 11 and 14 give 11. If the first is stopped, 11 remains,
// which costs one needless walk but misses no wake-up.
void TaskScheduler::NoteWait(const TaskState& s) {
    if (s.wait == WaitKind::Frame)
        m_firstFrameWake = std::min(m_firstFrameWake, s.wakeFrame);
    else if (s.wait == WaitKind::Time)
        m_firstTimeWake = std::min(m_firstTimeWake, s.wakeTime);
    else if (s.wait == WaitKind::EndOfFrame)
        m_endOfFrameWaits = true;
}

void TaskScheduler::RecountWaits() {
    m_firstFrameWake = UINT64_MAX;
    m_firstTimeWake = std::numeric_limits<double>::infinity();
    m_endOfFrameWaits = false;
    for (auto& s : m_tasks)
        if (!s->done) NoteWait(*s);
}

void TaskScheduler::Stop(uint64_t id) {
    for (auto& s : m_tasks) {
        if (s->id != id || s->done) continue;
        // Marked done before the frame is destroyed, so a local's destructor that stops the same
        // id finds nothing to do.
        Finish(*s);
        s->stopped = true;
        // Searches the whole stack: if A starts B and B stops A, A is not the innermost but is
        // still executing. Its frame must survive until Resume gets control back.
        bool running = std::find(g_running.begin(), g_running.end(), s.get()) != g_running.end();
        if (!running) {
            if (s->root) s->root.destroy();
            s->root = {};
            m_collectable = true;
        }
        return;
    }
}

void TaskScheduler::Finish(TaskState& s) {
    s.done = true;
    --m_liveBySlot[s.host.index];
}

void TaskScheduler::StopAllFor(ObjectHandle host) {
    if (host.index >= m_liveBySlot.size() || m_liveBySlot[host.index] == 0) return;
    // Ids are gathered first because Stop runs destructors of the tasks' locals; an id that has
    // ended meanwhile is ignored.
    std::vector<uint64_t> ids;
    for (auto& s : m_tasks)
        if (!s->done && s->host == host) ids.push_back(s->id);
    for (uint64_t id : ids) Stop(id);
}

void TaskScheduler::StopAll() {
    std::vector<uint64_t> ids;
    for (auto& s : m_tasks)
        if (!s->done) ids.push_back(s->id);
    for (uint64_t id : ids) Stop(id);
    // Called from inside a task, the entries must stay, as Resume still uses them further up the
    // stack.
    if (g_running.empty()) m_tasks.clear();
}

bool TaskScheduler::IsRunning(uint64_t id) const {
    for (auto& s : m_tasks)
        if (s->id == id) return !s->done;
    return false;
}

size_t TaskScheduler::Count() const {
    return size_t(std::count_if(m_tasks.begin(), m_tasks.end(), [](auto& s) { return !s->done; }));
}

void TaskScheduler::ResumeTimed() {
    uint64_t frame = Time::frameCount();
    double now = Time::timeAsDouble();
    // The test below, against the earliest wake-ups: no task is due.
    if (frame < m_firstFrameWake && !(now + 1e-6 >= m_firstTimeWake)) {
        Collect();
        return;
    }
    // Resumed tasks may start others and grow m_tasks; those are left for a later pass.
    std::vector<TaskState*> snap;
    for (auto& s : m_tasks) snap.push_back(s.get());
    // Keeps Collect from freeing states that the snapshot points to.
    ++m_depth;
    for (TaskState* s : snap) {
        // An earlier task in this pass may have stopped this one.
        if (s->done) continue;
        if (s->wait == WaitKind::Frame && frame >= s->wakeFrame) Resume(*s);
        // A small tolerance keeps 60 frames of 1/60 s from missing a 1 s wait by rounding.
        else if (s->wait == WaitKind::Time && frame >= s->wakeFrame && now + 1e-6 >= s->wakeTime) Resume(*s);
    }
    --m_depth;
    RecountWaits();
    Collect();
}

void TaskScheduler::ResumeEndOfFrame() {
    if (!m_endOfFrameWaits) {
        Collect();
        return;
    }
    std::vector<TaskState*> snap;
    for (auto& s : m_tasks)
        if (!s->done && s->wait == WaitKind::EndOfFrame) snap.push_back(s.get());
    ++m_depth;
    for (TaskState* s : snap)
        if (!s->done && s->wait == WaitKind::EndOfFrame) Resume(*s);
    --m_depth;
    RecountWaits();
    Collect();
}

void TaskScheduler::Collect() {
    if (!m_collectable || m_depth > 0 || !g_running.empty()) return;
    m_collectable = false;
    // A null root shows that the frame is already destroyed, so no coroutine is leaked with its
    // entry.
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(), [](auto& s) { return s->done && !s->root; }),
                  m_tasks.end());
}

}  // namespace td
