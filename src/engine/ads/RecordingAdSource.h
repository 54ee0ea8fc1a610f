#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/ads/AdSource.h"

namespace engine {

// An ad source for tests and headless runs: it records every call, loads succeed or fail
// as told (at once or when `finishLoads` is called), and the test closes what is shown.
class RecordingAdSource : public AdSource {
public:
    explicit RecordingAdSource(std::string name);
    const std::string& name() const override { return name_; }
    void load(AdKind kind, Loaded done) override;
    bool ready(AdKind kind) const override;
    bool show(AdKind kind, Closed closed) override;
    void hide(AdKind kind) override;

    bool failLoads = false;
    bool deferLoads = false;            // keep loads pending until finishLoads
    std::vector<std::string> calls;     // "load interstitial", "show banner", ...
    void finishLoads();
    // Ends the showing of kind: the close callback runs (again, if called twice).
    void close(AdKind kind, bool completed = true);
    bool showing(AdKind kind) const;

private:
    std::string name_;
    std::map<AdKind, bool> ready_;
    std::map<AdKind, bool> showing_;
    std::map<AdKind, Closed> closed_;
    std::vector<std::pair<AdKind, Loaded>> pending_;
    void settle(AdKind kind, const Loaded& done);
};

} // namespace engine
