/*
 * Pop removes the top entry even if its object is gone, so null does not prove the stack empty.
 */
#include "game/state/BackStack.h"

engine::GameObject* BackStack::Pop() {
    if (stack.empty()) return nullptr;
    engine::GameObject* top = stack.back().get();
    stack.pop_back();
    return top;
}

engine::GameObject* BackStack::Peek() { return stack.empty() ? nullptr : stack.back().get(); }
