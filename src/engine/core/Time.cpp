/*
 * Keeps the whole clock in one function-local static State that the getters read. While
 * inFixedStep is set, deltaTime and time answer with the fixed-step values.
 */
#include "engine/core/Time.h"

namespace engine {

Time::State& Time::state() {
    static State s;
    return s;
}
void Time::reset() { state() = State{}; }

float Time::deltaTime() { return state().inFixedStep ? state().fixedDeltaTime : state().deltaTime; }
float Time::unscaledDeltaTime() { return state().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return state().fixedDeltaTime; }
float Time::timeScale() { return state().timeScale; }
void Time::setTimeScale(float s) { state().timeScale = s < 0 ? 0 : s; }
double Time::time() { return state().inFixedStep ? state().fixedTime : state().time; }
double Time::realtime() { return state().realtime; }
uint64_t Time::frameCount() { return state().frameCount; }
// With frameCount 5 this gives 5 inside a frame and 4 between frames. Before the first frame it
// gives -1, hence the signed type.
int64_t Time::currentFrame() {
    return static_cast<int64_t>(state().frameCount) - (state().inFrame ? 0 : 1);
}
bool Time::inFixedStep() { return state().inFixedStep; }
float Time::maximumDeltaTime() { return state().maximumDeltaTime; }

} // namespace engine
