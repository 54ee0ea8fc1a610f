#pragma once

namespace engine {

class GameObject;

// A platform service stepped by the runtime (physics, audio, rendering). Owned by the Runtime,
// destroyed after every object, so components may unregister from it in their destructors.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // After every fixedUpdate of a fixed step: e.g. the physics step and its contact hooks.
    virtual void fixedStep(float dt) {}
    // After update, routines and lateUpdate of a frame.
    virtual void lateFrame(float dt) {}
    // Drawing; only systems that draw do anything.
    virtual void render() {}
    // Before the objects of a scene are removed by a scene load.
    virtual void sceneUnloading() {}
};

} // namespace engine
