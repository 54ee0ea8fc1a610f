#pragma once
#include <string>

namespace engine {

// Where checked links go: the system opener, or a record when there is no desktop to show
// them on (headless runs and tests).
class LinkBackend {
public:
    virtual ~LinkBackend() = default;
    // The link has passed LinkPolicy. Returns false when it could not be handed on; the
    // backend has logged why.
    virtual bool open(const std::string& link) = 0;
};

} // namespace engine
