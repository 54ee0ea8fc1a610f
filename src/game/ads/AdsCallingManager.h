#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/ads/AdSource.h"
#include "engine/core/Component.h"
#include "game/ads/ConnectivityChecker.h"

// The one place screens reach ads through (by name, via AdsBridge): interstitials alternate
// between two sources, the large banner and rewarded ads come from the primary source when
// it has one, and the analytics calls are passed on. Each request and result is journaled
// to ads.jsonl (engine::AdLog). Without configured sources nothing is requested; each call
// is journaled as "off". Sources are loaded only once a connectivity check (at start, then
// every 10 s of game time) finds the device online. One instance, kept across scenes; a
// second removes itself.
class AdsCallingManager : public engine::Component {
    DERBY_COMPONENT(AdsCallingManager)
public:
    // How the analytics calls leave the facade: the operation name as called
    // ("LevelStart", "LevelWinAnalytics", ...) and its arguments, unchanged.
    using AnalyticsForward = std::function<void(const std::string& operation, const engine::Args& args)>;
    static void forwardAnalyticsTo(AnalyticsForward forward);

    // The sources the next facade uses; null primary means ads are off.
    static void useSources(std::unique_ptr<engine::AdSource> primary, std::unique_ptr<engine::AdSource> secondary);
    // House sources at these addresses (empty: none), for the app at start-up.
    // pingUrl: the address the connectivity check asks; empty asks the first ads address.
    static void configure(const std::string& adsUrl, const std::string& adsUrl2, const std::string& pingUrl = "");
    // How the next facade checks connectivity (tests: a probe that answers as told).
    static void useConnectivity(const std::string& address, ConnectivityChecker::Probe probe = {});
    static constexpr float kCheckEvery = 10; // game seconds between checks

    static inline AdsCallingManager* AdsInstance = nullptr;
    static inline int addnum = 0;
    int rewardsPaid = 0;
    bool GlobalPingFlag = false;
    // What the online check has asked the sources for, each once (the interstitial again after
    // one closes or fails).
    bool isINterstitalrequested = false, isbannerenabled = false, quelmInitialized = false, havebigbanner = false;
    int checksDone = 0;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void CheckInterNetSTV();
    void action(bool online, long pingMs);

    void showAdds();
    void ShowBigBanner();
    void HideBigBanner();
    void DestoryBigBanner();
    void ShowRewardedAd();
    void LoadRewardedAdd();
    void RewardUser();

    engine::AdSource* primary() const { return primary_.get(); }
    engine::AdSource* secondary() const { return secondary_.get(); }

private:
    std::unique_ptr<engine::AdSource> primary_, secondary_;
    std::unique_ptr<ConnectivityChecker> checker_;
    float nextCheckIn_ = -1; // game seconds; negative: none scheduled
    bool bigBannerWanted_ = false;
    bool bigBannerLoaded_ = false;
    int showing_ = 0; // the rewarded showing in progress; its reward is paid once
    int paidFor_ = 0;

    bool on() const { return primary_ != nullptr; }
    void journal(const std::string& source, engine::AdKind kind, const std::string& result) const;
    void request(engine::AdSource* s, engine::AdKind kind);
    bool tryShow(engine::AdSource* s, engine::AdKind kind);
    void RavelPriority();
    void QuelmPriority();
    void forward(const std::string& operation, const engine::Args& args);
};
