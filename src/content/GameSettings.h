#pragma once
#include <string>
#include <vector>

#include "engine/vehicle/TouchDrivingControls.h"

// Identifiers the game needs (store identifier, later ad units and feed addresses), read
// from settings.json of the content folder and overridden by the user's settings.json in the
// data folder.
struct GameSettings {
    std::string packageName;
    std::string storeLinkFormat; // the store page's address, "{id}" standing for packageName
    std::string moreGamesUrl;    // the maker's page of other games
    std::string adsUrl, adsUrl2; // house-ad manifests; empty: no ads are requested
    // "adsPingUrl": what the ads' connectivity check asks; empty asks the first manifest's address.
    std::string adsPingUrl;
    // Cross-promotion downloads; empty (the default) requests nothing.
    std::string promoIconLinksUrl;
    std::vector<std::string> promoIconImageUrls;
    std::string houseAdFeedUrl, houseAdImage1Url, houseAdImage2Url;
    // "touchControls": "auto" (on the first touch), "always" or "never".
    engine::TouchDrivingControls::Show touchControls = engine::TouchDrivingControls::Show::OnFirstTouch;
    // "analytics": play-progress events kept in analytics.jsonl; false writes and sends none.
    bool analytics = true;
    // "analyticsUrl": where those events are POSTed; empty sends nothing.
    std::string analyticsUrl;

    // Returns false with `error` naming the file and field when a file is malformed.
    // A missing user file is fine; a missing base file is an error.
    static bool load(const std::string& baseFile, const std::string& userFile, GameSettings& out, std::string* error);
    static std::string baseFileIn(const std::string& contentDir);
};
