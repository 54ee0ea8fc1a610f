/*
 * Keeps ads loaded, shows them on request and journals what happened to each. Sources, probe and
 * address are parked in file-level variables by the static setters, and awake of the one surviving
 * instance takes them over. From there start launches a connectivity check, action requests what
 * is missing once online, and update counts down to the next check. Load and close callbacks may
 * come much later, so they compare AdsInstance with their own instance before touching its state.
 * Other code reaches the manager through the operations that awake exposes by name.
 */
#include "game/ads/AdsCallingManager.h"

#include "engine/ads/AdLog.h"
#include "engine/ads/HouseAdSource.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "game/ads/AdsBridge.h"
#include "game/state/Operations.h"

using engine::AdKind;
using engine::AdSource;

namespace {
AdsCallingManager::AnalyticsForward g_forward;
std::unique_ptr<AdSource> g_primary, g_secondary;
std::string g_pingAddress;
ConnectivityChecker::Probe g_probe;

// A copy is returned, so callbacks can keep the name after the moment has ended.
std::string currentMoment(const char* fallback) {
    const std::string& m = AdsBridge::moment();
    return m.empty() ? fallback : m;
}
} // namespace

void AdsCallingManager::forwardAnalyticsTo(AnalyticsForward forward) { g_forward = std::move(forward); }

// Takes effect at the next awake that becomes the instance; a manager already running keeps its
// own sources.
void AdsCallingManager::useSources(std::unique_ptr<AdSource> primary, std::unique_ptr<AdSource> secondary) {
    g_primary = std::move(primary);
    g_secondary = std::move(secondary);
}

void AdsCallingManager::useConnectivity(const std::string& address, ConnectivityChecker::Probe probe) {
    g_pingAddress = address;
    g_probe = std::move(probe);
}

void AdsCallingManager::configure(const std::string& adsUrl, const std::string& adsUrl2, const std::string& pingUrl) {
    // The first address that is not empty wins: the ping address, then the primary ads address,
    // then the second.
    useConnectivity(!pingUrl.empty() ? pingUrl : !adsUrl.empty() ? adsUrl : adsUrl2);
    std::unique_ptr<AdSource> a, b;
    if (!adsUrl.empty()) a = std::make_unique<engine::HouseAdSource>("house", adsUrl);
    if (!adsUrl2.empty()) b = std::make_unique<engine::HouseAdSource>("house2", adsUrl2);
    // A lone second address serves as the primary.
    if (!a) a = std::move(b);
    // If b was moved into a above, it is null here and there is no secondary source.
    useSources(std::move(a), std::move(b));
}

void AdsCallingManager::awake() {
    // A second manager, as when a scene is loaded again, leaves before it takes the parked sources
    // or exposes operations.
    if (AdsInstance && AdsInstance != this) {
        engine::destroy(gameObject());
        return;
    }
    AdsInstance = this;
    addnum = 0;
    // Moving empties the parked pointers, so a later instance has sources only if useSources is
    // called again. The probe and address below are copied and stay available.
    primary_ = std::move(g_primary);
    secondary_ = std::move(g_secondary);
    checker_ = std::make_unique<ConnectivityChecker>(g_probe);
    checker_->address = g_pingAddress;
    engine::keepAcrossScenes(gameObject());
    using Op = Operations;
    expose(Op::showAdds, [this](const engine::Args&) { showAdds(); });
    expose(Op::ShowBigBanner, [this](const engine::Args&) { ShowBigBanner(); });
    expose(Op::HideBigBanner, [this](const engine::Args&) { HideBigBanner(); });
    expose("DestoryBigBanner", [this](const engine::Args&) { DestoryBigBanner(); });
    expose("ShowRewardedAd", [this](const engine::Args&) { ShowRewardedAd(); });
    expose("LoadRewardedAdd", [this](const engine::Args&) { LoadRewardedAdd(); });
    expose("RewardUser", [this](const engine::Args&) { RewardUser(); });
    // Each handler captures its own copy of name, because the list the loop runs over is gone when
    // the operation is called.
    for (const std::string& name : {Op::LevelStart, Op::LevelWinAnalytics, Op::LevelFailAnalytics, Op::Onpausepressed,
                                    Op::backToHome, Op::modeselectionAnalytics})
        expose(name, [this, name](const engine::Args& args) { forward(name, args); });
    exposeField("rewardsPaid", [this] { return engine::Value(rewardsPaid); });
}

void AdsCallingManager::start() {
    if (AdsInstance != this || !on()) return;
    CheckInterNetSTV();
}

void AdsCallingManager::update() {
    // A negative value means that no check is scheduled.
    if (nextCheckIn_ < 0) return;
    nextCheckIn_ -= engine::Time::deltaTime();
    if (nextCheckIn_ > 0) return;
    // Cleared first, so later frames do not start another check while this one is pending; action
    // schedules the next when the answer arrives.
    nextCheckIn_ = -1;
    CheckInterNetSTV();
}

void AdsCallingManager::CheckInterNetSTV() {
    if (!on() || !checker_) return;
    // The answer may arrive after this component is destroyed, and the Ref then drops it.
    engine::Ref<engine::Component> self(this);
    checker_->CheckInternetConnection([this, self](bool online, long pingMs) {
        if (self) action(online, pingMs);
    });
}

void AdsCallingManager::action(bool online, long pingMs) {
    ++checksDone;
    engine::AdLog::write(currentMoment("-"), "connectivity", "check",
                         (online ? "online " : "offline ") + std::to_string(pingMs) + " ms");
    if (online) {
        GlobalPingFlag = true;
        // What stays loaded: an interstitial from each source, the small banner (shown for as
        // long as the game runs) and the large banner (hidden until a moment shows it).
        if (!isINterstitalrequested) {
            // Raised before the request, because a source may report failure from within load;
            // raising it afterwards would undo the reset made by the callback.
            isINterstitalrequested = true;
            request(primary_.get(), AdKind::Interstitial);
        }
        if (!isbannerenabled) {
            isbannerenabled = true;
            request(primary_.get(), AdKind::SmallBanner);
        }
        if (!quelmInitialized && secondary_) {
            quelmInitialized = true;
            request(secondary_.get(), AdKind::Interstitial);
        }
        if (!havebigbanner) {
            havebigbanner = true;
            request(primary_.get(), AdKind::Banner);
        }
        engine::Log::info("Net available");
    } else {
        engine::Log::info("Net no available");
        GlobalPingFlag = false;
    }
    // Set for both outcomes, so an offline result is also followed by another check.
    nextCheckIn_ = kCheckEvery;
}

void AdsCallingManager::onDestroy() {
    // A duplicate being destroyed must not clear the pointer to the surviving manager.
    if (AdsInstance == this) AdsInstance = nullptr;
}

void AdsCallingManager::journal(const std::string& source, AdKind kind, const std::string& result) const {
    engine::AdLog::write(currentMoment("-"), source, engine::adKindName(kind), result);
}

void AdsCallingManager::request(AdSource* s, AdKind kind) {
    if (!s) return;
    // Moment and name are copied so that the result is journaled under the moment that asked, even
    // if another one is current by then.
    const std::string moment = currentMoment("-");
    engine::AdLog::write(moment, s->name(), engine::adKindName(kind), "requested");
    const std::string name = s->name();
    try {
        s->load(kind, [this, moment, name, kind](bool ok, const std::string& why) {
            engine::AdLog::write(moment, name, engine::adKindName(kind), ok ? "loaded" : "failed: " + why);
            if (!ok) engine::Log::warning("Ads: " + name + " " + engine::adKindName(kind) + " did not load (" + why + ")");
            // The result is journaled in any case, but the flags and sources below belong to the
            // live instance.
            if (AdsInstance != this) return;
            // A failed primary interstitial is asked for again by the next online check.
            if (!ok && kind == AdKind::Interstitial && primary_ && name == primary_->name()) isINterstitalrequested = false;
            // The small banner needs no show call from the game: it appears as soon as it loads. A
            // failed load lowers its flag, so the next online check asks again.
            if (kind == AdKind::SmallBanner) {
                if (ok) {
                    try {
                        primary_->show(AdKind::SmallBanner, {});
                    } catch (const std::exception& e) {
                        engine::Log::error(e.what());
                    }
                    journal(name, AdKind::SmallBanner, "shown");
                } else {
                    isbannerenabled = false;
                }
            }
            // As with the small banner, lowering the flag lets the next online check repeat the
            // request.
            if (kind == AdKind::Banner && !ok) havebigbanner = false;
            if (kind == AdKind::Banner && ok) {
                // Loaded banners start hidden; a show asked for before the load stays unshown.
                bigBannerLoaded_ = true;
                if (primary_) primary_->hide(AdKind::Banner);
            }
        });
    } catch (const std::exception& e) {
        engine::Log::error(e.what());
    }
}

bool AdsCallingManager::tryShow(AdSource* s, AdKind kind) {
    // A null source counts as not ready, so callers can pass an absent secondary without testing
    // for it.
    if (!s || !s->ready(kind)) return false;
    AdSource* src = s;
    const std::string moment = currentMoment("-");
    bool shown = false;
    try {
        // The close callback uses the copied moment, so "closed" is journaled beside the show it
        // belongs to. If show throws, shown stays false and the caller can try its other source.
        shown = s->show(kind, [this, src, kind, moment](bool) {
            engine::AdLog::write(moment, src->name(), engine::adKindName(kind), "closed");
            // Each one closed is replaced.
            if (AdsInstance == this) request(src, kind);
        });
    } catch (const std::exception& e) {
        engine::Log::error(e.what());
    }
    journal(s->name(), kind, shown ? "shown" : "not shown");
    return shown;
}

void AdsCallingManager::showAdds() {
    if (!on()) {
        journal("none", AdKind::Interstitial, "off");
        return;
    }
    // addnum alternates which source is asked first: the first call starts with the primary, the
    // second with the secondary, the third with the primary again. It flips even if nothing could
    // be shown.
    if (addnum == 0) {
        RavelPriority();
        addnum = 1;
    } else {
        QuelmPriority();
        addnum = 0;
    }
}

void AdsCallingManager::RavelPriority() {
    if (tryShow(primary_.get(), AdKind::Interstitial)) return;
    if (tryShow(secondary_.get(), AdKind::Interstitial)) return;
    journal(primary_->name(), AdKind::Interstitial, "none ready");
}

void AdsCallingManager::QuelmPriority() {
    // Without a secondary the primary takes the first place and second is null, so the primary is
    // tried once and not twice.
    AdSource* first = secondary_ ? secondary_.get() : primary_.get();
    AdSource* second = secondary_ ? primary_.get() : nullptr;
    if (tryShow(first, AdKind::Interstitial)) return;
    if (tryShow(second, AdKind::Interstitial)) return;
    journal(first->name(), AdKind::Interstitial, "none ready");
}

void AdsCallingManager::ShowBigBanner() {
    if (!on()) {
        journal("none", AdKind::Banner, "off");
        return;
    }
    engine::Log::info("show big banner left");
    bool shown = false;
    // Set by the load callback; until then the source is not asked to show and the journal gets
    // "not loaded".
    if (bigBannerLoaded_) {
        try {
            shown = primary_->show(AdKind::Banner, {});
        } catch (const std::exception& e) {
            engine::Log::error(e.what());
        }
    }
    journal(primary_->name(), AdKind::Banner, shown ? "shown" : "not loaded");
}

void AdsCallingManager::HideBigBanner() {
    if (!on()) {
        journal("none", AdKind::Banner, "off");
        return;
    }
    engine::Log::info("Hide big banner left");
    if (bigBannerLoaded_) primary_->hide(AdKind::Banner);
    journal(primary_->name(), AdKind::Banner, "hidden");
}

void AdsCallingManager::DestoryBigBanner() {
    if (!on()) return;
    primary_->hide(AdKind::Banner);
    // Later ShowBigBanner calls find nothing to show until another banner load succeeds.
    bigBannerLoaded_ = false;
    journal(primary_->name(), AdKind::Banner, "destroyed");
}

// The connectivity check does not request rewarded ads; they are loaded by this call or by a
// ShowRewardedAd that finds none ready.
void AdsCallingManager::LoadRewardedAdd() {
    if (!on()) {
        journal("none", AdKind::Rewarded, "off");
        return;
    }
    request(primary_.get(), AdKind::Rewarded);
}

void AdsCallingManager::ShowRewardedAd() {
    if (!on()) {
        journal("none", AdKind::Rewarded, "off");
        return;
    }
    // The primary is preferred when ready. Otherwise the secondary is taken, which may be null or
    // not ready, hence the test that follows.
    AdSource* s = primary_->ready(AdKind::Rewarded) ? primary_.get() : secondary_.get();
    if (!s || !s->ready(AdKind::Rewarded)) {
        engine::Log::info("Rewarded video is not ready at the moment! Please try again later!");
        journal(primary_->name(), AdKind::Rewarded, "none ready");
        // Showing with nothing loaded starts a load on the primary source.
        request(primary_.get(), AdKind::Rewarded);
        return;
    }
    // Numbers this showing so that it pays at most once. With paidFor_ at 0, showing 1 pays on its
    // first completed event and sets paidFor_ to 1; a repeat finds 1 < 1 false. A late event of
    // showing 1 after showing 2 has paid is refused the same way.
    const int showing = ++showing_;
    const std::string moment = currentMoment("-");
    const std::string name = s->name();
    bool shown = false;
    try {
        // Unlike the callback in tryShow, this one does not request a replacement when the ad
        // closes.
        shown = s->show(AdKind::Rewarded, [this, showing, moment, name](bool completed) {
            if (AdsInstance != this) return;
            // A second close or reward event of the same showing pays nothing.
            const bool pay = completed && paidFor_ < showing;
            engine::AdLog::write(moment, name, "rewarded", pay ? "rewarded" : completed ? "already rewarded" : "skipped");
            if (!pay) return;
            // Recorded before the payout, so an event arriving during RewardUser cannot pay again.
            paidFor_ = showing;
            RewardUser();
        });
    } catch (const std::exception& e) {
        engine::Log::error(e.what());
    }
    journal(name, AdKind::Rewarded, shown ? "shown" : "not shown");
}

void AdsCallingManager::RewardUser() {
    // The payout is this count, which awake exposes as the field "rewardsPaid" for others to read.
    ++rewardsPaid;
    engine::Log::error("Rewarding user from Reward ads...........!");
}

void AdsCallingManager::forward(const std::string& operation, const engine::Args& args) {
    // Without a registered forward the operation is dropped silently.
    if (!g_forward) return;
    try {
        g_forward(operation, args);
    } catch (const std::exception& e) {
        engine::Log::error("Analytics " + operation + ": " + e.what());
    }
}
