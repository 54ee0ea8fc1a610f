#pragma once
#include <string>
#include <vector>

#include "engine/platform/LinkBackend.h"

namespace engine {

// Keeps the links instead of opening them; logs "Link recorded: <link>" for each.
class RecordingLinkBackend : public LinkBackend {
public:
    bool open(const std::string& link) override;
    const std::vector<std::string>& links() const { return links_; }

private:
    std::vector<std::string> links_;
};

} // namespace engine
