/*
 * Pairs a raw pointer with a weak_ptr to the target's life token, and get() checks that token on
 * each read, so a Ref can outlive its target without keeping it alive.
 */
#pragma once
#include <memory>

#include "engine/core/Object.h"

namespace engine {

// A weak handle to a GameObject or Component: reads empty once the target is removed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = static_cast<const Object*>(p)->lifeToken();
    }
    Ref(T& p) : Ref(&p) {}
    template <class U>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

    // Null once the token has expired; test a Ref before using * or ->, which pass on this result
    // unchecked.
    T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return get() == nullptr; }
    void reset() { ptr_ = nullptr; life_.reset(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<const bool> life_;
};

} // namespace engine
