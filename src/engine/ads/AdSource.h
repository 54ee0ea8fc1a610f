#pragma once
#include <functional>
#include <string>

namespace engine {

// Banner is the large 300 x 250 banner; SmallBanner the 320 x 50 strip at the top.
enum class AdKind { Banner, Interstitial, Rewarded, SmallBanner };

inline const char* adKindName(AdKind k) {
    switch (k) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
    case AdKind::SmallBanner: return "smallbanner";
    }
    return "?";
}

// Somewhere ads come from. Loading is asynchronous (the callback runs later, in the frame
// loop); showing uses what was loaded and reports the close, with whether the ad was seen
// through (a rewarded ad pays only then). A source may report a close more than once; the
// caller decides what that is worth.
class AdSource {
public:
    using Loaded = std::function<void(bool ok, const std::string& why)>;
    using Closed = std::function<void(bool completed)>;
    virtual ~AdSource() = default;
    virtual const std::string& name() const = 0;
    virtual void load(AdKind kind, Loaded done) = 0;
    virtual bool ready(AdKind kind) const = 0;
    // False when nothing is loaded for that kind; nothing is shown then.
    virtual bool show(AdKind kind, Closed closed) = 0;
    virtual void hide(AdKind kind) = 0;
};

} // namespace engine
