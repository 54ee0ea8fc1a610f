#pragma once
#include <string>
#include <vector>

// Where the cross-promotion feeds and pictures come from, as the game's settings give them.
// Every address empty by default: then nothing is requested.
struct PromoSettings {
    std::string iconLinksUrl;               // the icon's link list
    std::vector<std::string> iconImageUrls; // up to three icon pictures
    std::string houseAdFeedUrl;             // the house ad's three-line feed
    std::string houseAdImage1Url, houseAdImage2Url;
    std::string ownStoreId;                 // this game's store identifier

    static PromoSettings& current();
};
