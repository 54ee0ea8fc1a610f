#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

#include "engine/platform/LinkBackend.h"

namespace engine {

// Starts the desktop's opener (`xdg-open LINK`) as a child process with an argument vector,
// never through a shell, so nothing in the link is interpreted. The frame never waits for
// it: children that have ended are reaped on the next open and on destruction, without
// blocking. Logs "Link opened: <link>" once the opener is started; an opener that cannot be
// started, or that ends with a failure, is logged as an error and the game goes on.
class SystemLinkBackend : public LinkBackend {
public:
    // `program` is looked up on PATH.
    explicit SystemLinkBackend(std::string program = "xdg-open");
    ~SystemLinkBackend() override;

    bool open(const std::string& link) override;
    // Collects children that have ended; never blocks.
    void reap();
    // Blocks until every child has ended (tests; the game never calls it).
    void waitForChildren();
    std::size_t runningChildren() const { return children_.size(); }

private:
    void report(pid_t pid, int status);

    std::string program_;
    std::vector<pid_t> children_;
};

} // namespace engine
