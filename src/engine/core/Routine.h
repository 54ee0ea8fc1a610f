/*
 * Lets game code be written as coroutines that suspend themselves and are resumed from outside.
 * The awaiters at the end record in the shared RoutineState what the routine waits for and which
 * frame is innermost, then hand control back to the resumer. Awaiting another Routine shares that
 * state and moves leaf down to it, and its end moves leaf back up, so whoever resumes needs only
 * leaf.
 */
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class Component;

enum class WaitKind { None, Seconds, NextFrame, NextFixedStep };

// Book-keeping of one started routine, shared by the routines it awaits.
struct RoutineState {
    uint64_t id = 0;
    Component* owner = nullptr;
    std::coroutine_handle<> top;  // owned
    std::coroutine_handle<> leaf; // the innermost suspended routine
    WaitKind wait = WaitKind::None;
    double wakeTime = 0;
    // Frame in which the wait began; a wait on seconds or on a frame is due only in a later one.
    int64_t frameMark = 0;
    uint64_t fixedMark = 0;
    bool finished = false;
    bool stopped = false;
    bool running = false;
};

// A timed behaviour written as a C++20 coroutine. Start it with Component::startRoutine;
// `co_await` another Routine to run it to its end first.
class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                // An awaited routine goes straight on into its parent, without returning to the
                // resumer. Only the outermost one has no continuation, so only it marks the state
                // finished.
                if (p.continuation) {
                    if (p.state) p.state->leaf = p.continuation;
                    return p.continuation;
                }
                if (p.state) p.state->finished = true;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { destroy(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { destroy(); }

    bool valid() const { return static_cast<bool>(h_); }
    // Gives up ownership: the caller must destroy the handle from here on.
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it inside the caller's routine.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        // The child takes over the parent's state before its body first runs, because its own
        // waits write there. Returning h_ starts it at once, as initial_suspend left it suspended.
        h_.promise().state = parent.promise().state;
        h_.promise().continuation = parent;
        if (h_.promise().state) h_.promise().state->leaf = h_;
        return h_;
    }
    void await_resume() const noexcept {}

private:
    void destroy() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {
double routineNow();
int64_t routineFrame();
uint64_t routineFixedCount();
} // namespace detail

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
        auto* s = h.promise().state;
        if (!s) return;
        s->leaf = h;
        s->wait = WaitKind::Seconds;
        // At time 2.0, a wait of 0.5 sets wakeTime to 2.5. A wait of 0 is due by the clock at
        // once, and then frameMark holds it back until the next frame.
        s->wakeTime = detail::routineNow() + seconds;
        s->frameMark = detail::routineFrame();
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
        auto* s = h.promise().state;
        if (!s) return;
        s->leaf = h;
        s->wait = WaitKind::NextFrame;
        s->frameMark = detail::routineFrame();
    }
    void await_resume() const noexcept {}
};

struct NextFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
        auto* s = h.promise().state;
        if (!s) return;
        s->leaf = h;
        s->wait = WaitKind::NextFixedStep;
        // A mark of 5 means the routine is due once the step count reaches 6.
        s->fixedMark = detail::routineFixedCount();
    }
    void await_resume() const noexcept {}
};

// Scaled game seconds; resumes no earlier than the next frame.
inline WaitSeconds waitSeconds(float s) { return WaitSeconds{s}; }
inline NextFrame nextFrame() { return {}; }
// Resumes right after the next physics step.
inline NextFixedStep nextFixedStep() { return {}; }

} // namespace engine
