#pragma once
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

// The menu's panels, last in first out. Lives for the process; the bottom entry is the
// title screen. Entries of an unloaded scene read empty.
struct BackStack {
    static inline std::vector<engine::Ref<engine::GameObject>> stack;

    static void Push(engine::GameObject& panel) { stack.emplace_back(panel); }
    // Empty when the stack is empty.
    static engine::GameObject* Pop();
    static engine::GameObject* Peek();
    static void Clear() { stack.clear(); }
    static int Count() { return static_cast<int>(stack.size()); }
};
