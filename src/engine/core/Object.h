#pragma once
#include <memory>

namespace engine {

// Base of everything a Ref can point at. The life token expires when the object is freed.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    std::weak_ptr<const bool> lifeToken() const { return life_; }

private:
    std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);
};

} // namespace engine
