/*
 * Checks how the game's links and analytics settings are loaded from a base JSON file and an
 * optional user file laid over it. Most tests write both files into a temporary directory, load
 * them into a settings object and look at the fields or at the error text. A refused file must
 * leave the settings passed in as they were, and the message must name the file and the field at
 * fault. One test loads the shipped data instead, so a broken link there is caught as well.
 */
#include <gtest/gtest.h>
#include <string>

#include "content/GameSettings.h"
#include "support/TempDir.h"

namespace {

// A complete base file on which the other tests build. It says nothing about analytics, which lets
// a later test read the defaults for those fields.
const std::string kGood = R"({"packageName": "com.example.game",
  "storeLinkFormat": "https://store.example.com/app/{id}",
  "moreGamesUrl": "https://store.example.com/dev/maker"})";

TEST(GameSettings, ReadsTheLinksAndTheUserFileOverridesThem) {
    support::TempDir dir;
    dir.write("base.json", kGood);
    // The user file gives one field only. That field replaces the base value, port and query
    // included, while the other two must still come from the base.
    dir.write("user.json", R"({"moreGamesUrl": "http://maker.example:8080/games?from=derby"})");
    GameSettings s;
    std::string error;
    ASSERT_TRUE(GameSettings::load(dir.file("base.json"), dir.file("user.json"), s, &error)) << error;
    EXPECT_EQ(s.packageName, "com.example.game");
    EXPECT_EQ(s.storeLinkFormat, "https://store.example.com/app/{id}");
    EXPECT_EQ(s.moreGamesUrl, "http://maker.example:8080/games?from=derby");
}

TEST(GameSettings, TheShippedSettingsLoad) {
    GameSettings s;
    std::string error;
    // An empty path for the user file means there is none, so the base data has to be complete by
    // itself.
    ASSERT_TRUE(GameSettings::load(GameSettings::baseFileIn(DERBY_DATA_DIR), "", s, &error)) << error;
    EXPECT_FALSE(s.storeLinkFormat.empty());
    EXPECT_FALSE(s.moreGamesUrl.empty());
}

TEST(GameSettings, ABadLinkIsRefusedWithFileAndFieldNamed) {
    struct Case {
        std::string base;
        std::string user;
        std::string file;  // which file the message names
        std::string error; // a fragment of it
    };
    // The first two cases leave a required field out of the base, and the rest spoil one field in
    // the user file. The strings are raw literals, so the \n in one link is a JSON escape that
    // turns into a real line break only on parsing, which is what the control character check must
    // catch.
    const Case cases[] = {
        {R"({"packageName": "a", "moreGamesUrl": "https://m.example/"})", "", "base.json", "field \"storeLinkFormat\": missing"},
        {R"({"packageName": "a", "storeLinkFormat": "https://s.example/{id}"})", "", "base.json", "field \"moreGamesUrl\": missing"},
        {kGood, R"({"storeLinkFormat": 5})", "user.json", "field \"storeLinkFormat\": expected a string"},
        {kGood, R"({"storeLinkFormat": "https://s.example/app"})", "user.json", "field \"storeLinkFormat\": not a usable link (it has no {id})"},
        {kGood, R"({"storeLinkFormat": "https://{id}/app"})", "user.json", "field \"storeLinkFormat\": not a usable link ({id} must come after the host)"},
        {kGood, R"({"storeLinkFormat": "javascript:{id}"})", "user.json", "field \"storeLinkFormat\": not a usable link"},
        {kGood, R"({"moreGamesUrl": "file:///etc/passwd"})", "user.json", "field \"moreGamesUrl\": not a usable link (the scheme is not http or https)"},
        {kGood, R"({"moreGamesUrl": "-https://m.example/"})", "user.json", "field \"moreGamesUrl\": not a usable link (the link starts with '-')"},
        {kGood, R"({"moreGamesUrl": "https://m.example/\nx"})", "user.json", "field \"moreGamesUrl\": not a usable link (the link holds a control character)"},
        {kGood, R"({"moreGamesUrl": ""})", "user.json", "field \"moreGamesUrl\": not a usable link (the link is empty)"},
    };
    for (const Case& c : cases) {
        support::TempDir dir;
        dir.write("base.json", c.base);
        if (!c.user.empty()) dir.write("user.json", c.user);
        GameSettings s;
        // This marker would be replaced by "a" or "com.example.game" if loading copied fields
        // before it had checked them all.
        s.packageName = "kept";
        std::string error;
        EXPECT_FALSE(GameSettings::load(dir.file("base.json"), dir.file("user.json"), s, &error)) << c.user;
        // Searching backwards from position 0 can match only at the very start, so the message has
        // to begin with the path of the file at fault.
        EXPECT_EQ(error.rfind(dir.file(c.file) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(s.packageName, "kept") << "nothing taken from a refused file";
    }
}

} // namespace

namespace {

TEST(GameSettings, TheAnalyticsSwitchAndAddressAreUserSettingsAndChecked) {
    support::TempDir dir;
    dir.write("base.json", kGood);
    GameSettings s;
    std::string error;
    // With neither field given, analytics is on and its address is empty.
    ASSERT_TRUE(GameSettings::load(dir.file("base.json"), "", s, &error)) << error;
    EXPECT_TRUE(s.analytics);
    EXPECT_EQ(s.analyticsUrl, "");
    dir.write("user.json", R"({"analytics": false, "analyticsUrl": "http://127.0.0.1:8080/events"})");
    ASSERT_TRUE(GameSettings::load(dir.file("base.json"), dir.file("user.json"), s, &error)) << error;
    EXPECT_FALSE(s.analytics);
    EXPECT_EQ(s.analyticsUrl, "http://127.0.0.1:8080/events");
    // A wrong type is refused for both fields, and the address must also pass the link check, so a
    // file link is turned down as it is for the other links.
    const std::pair<std::string, std::string> bad[] = {
        {R"({"analytics": "no"})", "\"analytics\""},
        {R"({"analyticsUrl": "file:///etc/passwd"})", "\"analyticsUrl\""},
        {R"({"analyticsUrl": 3})", "\"analyticsUrl\""},
    };
    for (const auto& [user, field] : bad) {
        SCOPED_TRACE(user);
        dir.write("user.json", user);
        // The text is cleared so that a message left from the previous round cannot satisfy the
        // searches below.
        error.clear();
        EXPECT_FALSE(GameSettings::load(dir.file("base.json"), dir.file("user.json"), s, &error));
        EXPECT_NE(error.find(field), std::string::npos) << error;
        EXPECT_NE(error.find("user.json"), std::string::npos) << error;
    }
}

} // namespace
