/*
 * Sends each link through LinkPolicy and then to the one current backend, which is shared by the
 * whole program along with the history. Both are function-local statics, built on first use, so
 * they are ready however early a caller comes.
 */
#include "engine/platform/LinkOpener.h"

#include "engine/core/Log.h"
#include "engine/platform/LinkPolicy.h"
#include "engine/platform/RecordingLinkBackend.h"

namespace engine {

namespace {

std::unique_ptr<LinkBackend>& current() {
    static std::unique_ptr<LinkBackend> b = std::make_unique<RecordingLinkBackend>();
    return b;
}

std::vector<std::string>& history() {
    static std::vector<std::string> h;
    return h;
}

// A refused link may be hostile or huge: the log shows a bounded, printable form of it.
std::string printable(const std::string& link) {
    std::string out;
    for (char c : link.substr(0, 200)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u >= 0x7f) ? '?' : c;
    }
    if (link.size() > 200) out += "...";
    return out;
}

} // namespace

// Replacing the backend destroys the old one, so a reference obtained earlier from backend() must
// not be kept across this call.
void LinkOpener::use(std::unique_ptr<LinkBackend> backend) {
    current() = backend ? std::move(backend) : std::make_unique<RecordingLinkBackend>();
}

LinkBackend& LinkOpener::backend() { return *current(); }

bool LinkOpener::open(const std::string& link) {
    const std::string why = LinkPolicy::refusal(link);
    if (!why.empty()) {
        Log::warning("Link refused (" + why + "): " + printable(link));
        return false;
    }
    // Recorded before the backend is called, so the history also holds links the backend then
    // failed to open.
    history().push_back(link);
    return current()->open(link);
}

const std::vector<std::string>& LinkOpener::handedOn() { return history(); }

void LinkOpener::clearHistory() { history().clear(); }

} // namespace engine
