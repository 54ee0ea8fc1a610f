/*
 * Loads game settings from a base file and a user file and checks the promo and house ad
 * addresses. The project's own base data must leave them empty. A table of user overrides, laid
 * over a small base in a temporary directory, must then be accepted or refused by scheme and JSON
 * type.
 */
#include <gtest/gtest.h>
#include <string>

#include "content/GameSettings.h"
#include "support/TempDir.h"

namespace {
const std::string kBase = R"({"packageName": "com.example.game",
  "storeLinkFormat": "https://store.example.com/app/{id}",
  "moreGamesUrl": "https://store.example.com/dev/maker"})";
}

TEST(PromoSettings, DownloadAddressesEmptyByDefaultAndOnlyHttp) {
    support::TempDir dir;
    dir.write("base.json", kBase);
    GameSettings s;
    std::string error;
    ASSERT_TRUE(GameSettings::load(GameSettings::baseFileIn(DERBY_DATA_DIR), "", s, &error)) << error;
    EXPECT_TRUE(s.promoIconLinksUrl.empty());
    EXPECT_TRUE(s.promoIconImageUrls.empty());
    EXPECT_TRUE(s.houseAdFeedUrl.empty());
    struct Case {
        const char* user;
        // Expected result of load: http, https and an empty address pass, while another scheme, a
        // dash before http, a number for a string or a bare string for a list fails.
        bool ok;
    } cases[] = {
        {R"({"promoIconLinksUrl": "http://127.0.0.1:8080/links.txt"})", true},
        {R"({"promoIconImageUrls": ["https://a.example/1.png", "https://a.example/2.png"]})", true},
        {R"({"houseAdFeedUrl": ""})", true},
        {R"({"promoIconLinksUrl": "file:///etc/passwd"})", false},
        {R"({"houseAdImage1Url": "-http://x"})", false},
        {R"({"houseAdFeedUrl": 5})", false},
        {R"({"promoIconImageUrls": "https://a.example/1.png"})", false},
        {R"({"promoIconImageUrls": ["a", "b", "c", "d"]})", false},
        {R"({"promoIconImageUrls": ["javascript:void"]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        dir.write("user.json", c.user);
        EXPECT_EQ(GameSettings::load(dir.file("base.json"), dir.file("user.json"), s, &error), c.ok) << error;
    }
}
