// The player's settings file: defaults, round trip, refusals and clamping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "engine/core/Log.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder; write() puts a settings file in it.
struct TempDir : support::TempDir {
    // This one-argument write() hides the base's, so the base version has to be called by its
    // qualified name.
    void write(const std::string& text) const { support::TempDir::write(Settings::kFileName, text); }
};

TEST(SettingsTest, NoFileGivesTheDefaultsAndMissingFieldsKeepThem) {
    TempDir d;
    Settings s;
    std::string error;
    // A missing file counts as success, not as an error: load() returns true and leaves the
    // defaults.
    ASSERT_TRUE(s.load(d.dir(), &error)) << error;
    EXPECT_EQ(s, Settings{});
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.quality, 2);
    EXPECT_TRUE(s.vsync);

    d.write(R"({"fullscreen": true, "musicVolume": 0.25})");
    Settings p;
    ASSERT_TRUE(p.load(d.dir(), &error)) << error;
    Settings want;
    want.fullscreen = true;
    want.musicVolume = 0.25f;
    // Comparing whole objects also catches a field that changed without being in the file.
    EXPECT_EQ(p, want);
}

TEST(SettingsTest, WhatIsSavedIsWhatTheNextRunLoads) {
    TempDir d;
    Settings s;
    s.width = 1920;
    s.height = 1080;
    s.fullscreen = true;
    s.vsync = false;
    // Quality 0 here and music volume 0 below are real choices and must come back as 0, not be
    // taken for unset and replaced by defaults.
    s.quality = 0;
    s.masterVolume = 0.5f;
    s.musicVolume = 0.0f;
    s.effectsVolume = 0.75f;
    std::string error;
    ASSERT_TRUE(s.save(d.dir(), &error)) << error;
    // A finished save leaves no .tmp file beside the settings.
    EXPECT_FALSE(fs::exists(d.path / (std::string(Settings::kFileName) + ".tmp")));
    Settings back;
    ASSERT_TRUE(back.load(d.dir(), &error)) << error;
    EXPECT_EQ(back, s);
}

TEST(SettingsTest, AFileThatIsNotAnObjectIsRefusedAndNeverWrittenOver) {
    // Two kinds of refusal: text that is not valid JSON, and valid JSON whose top level is an
    // array instead of an object.
    for (const char* text : {"{\"width\": 1024,", "[1, 2]"}) {
        SCOPED_TRACE(text);
        TempDir d;
        d.write(text);
        Settings s;
        std::string error;
        EXPECT_FALSE(s.load(d.dir(), &error));
        EXPECT_NE(error.find(Settings::kFileName), std::string::npos) << error;
        EXPECT_EQ(s, Settings{}); // nothing half-read
        // The game goes on with the defaults but must not put them over the player's file.
        EXPECT_FALSE(s.save(d.dir(), &error));
        // Compared as raw text, since a rewrite with the same meaning would count as a change too.
        std::ifstream in(d.path / Settings::kFileName);
        std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(back, text);
    }
}

TEST(SettingsTest, ABadFieldKeepsItsDefaultWithAWarningAndTheOthersAreTaken) {
    struct Case {
        const char* text;
        const char* field;
    };
    // Each text pairs one field of the wrong type with a good one. Types are strict: 720.5 is no
    // whole number, 1 is no boolean, true is no quality, and null is a wrong value rather than a
    // missing field.
    const Case cases[] = {
        {R"({"width": "wide", "fullscreen": true})", "width"},
        {R"({"height": 720.5, "fullscreen": true})", "height"},
        {R"({"fullscreen": 1, "musicVolume": 0.25})", "fullscreen"},
        {R"({"quality": true, "fullscreen": true})", "quality"},
        {R"({"masterVolume": "loud", "fullscreen": true})", "masterVolume"},
        {R"({"vsync": false, "effectsVolume": null, "fullscreen": true})", "effectsVolume"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir d;
        d.write(c.text);
        support::LogCapture log;
        Settings s;
        std::string error;
        ASSERT_TRUE(s.load(d.dir(), &error)) << error;
        const std::vector<std::string> warnings = log.warnings();
        // Exactly one warning, so the good field must not cause one; the test stops here
        // otherwise, because warnings[0] is read next.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(std::string("\"") + c.field + "\""), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(Settings::kFileName), std::string::npos) << warnings[0];
        Settings defaults;
        // In one case fullscreen is itself the bad field, and there musicVolume is the good one to
        // look at.
        if (std::string(c.field) != "fullscreen") EXPECT_TRUE(s.fullscreen) << "the good field is taken";
        else EXPECT_EQ(s.musicVolume, 0.25f) << "the good field is taken";
        // Vsync and the music volume are left out of these checks because some of the texts set
        // them.
        EXPECT_EQ(s.width, defaults.width);
        EXPECT_EQ(s.height, defaults.height);
        EXPECT_EQ(s.quality, defaults.quality);
        EXPECT_EQ(s.masterVolume, defaults.masterVolume);
        EXPECT_EQ(s.effectsVolume, defaults.effectsVolume);
    }
}

TEST(SettingsTest, UnknownFieldsAndRefusedValuesAreSavedBackAsWritten) {
    TempDir d;
    d.write(R"({"width": "wide", "quality": 1, "fieldOfView": 90, "hud": {"scale": [1, 2]}})");
    support::LogCapture log;
    Settings s;
    std::string error;
    ASSERT_TRUE(s.load(d.dir(), &error)) << error;
    EXPECT_EQ(s.quality, 1);
    EXPECT_EQ(log.warnings().size(), 3u) << "the bad width and the two unknown fields";
    // One real change, so the save has to merge a new value with the text it keeps.
    s.fullscreen = true;
    ASSERT_TRUE(s.save(d.dir(), &error)) << error;
    EXPECT_FALSE(fs::exists(d.path / (std::string(Settings::kFileName) + ".tmp")));
    std::ifstream in(d.path / Settings::kFileName);
    nlohmann::json back = nlohmann::json::parse(in);
    EXPECT_EQ(back["width"], "wide") << "the player's text, not the default over it";
    EXPECT_EQ(back["quality"], 1);
    EXPECT_EQ(back["fullscreen"], true);
    EXPECT_EQ(back["fieldOfView"], 90);
    EXPECT_EQ(back["hud"], nlohmann::json::parse(R"({"scale": [1, 2]})"));
    Settings again;
    ASSERT_TRUE(again.load(d.dir(), &error)) << error;
    // The kept "wide" is refused again on this load, so width falls back to the same default and
    // the two objects match.
    EXPECT_EQ(again, s);
}

TEST(SettingsTest, OutOfRangeValuesAreClampedWithAWarningNamingTheField) {
    struct Case {
        const char* text;
        const char* field;
        void (*check)(const Settings&);
    };
    // The expected values give the limits: quality 0 to 3, volumes 0 to 1, width 320 to 7680 and
    // height up to 4320. The last width cut to 32 bits would be 1280, a valid size, so 7680 shows
    // that the clamp comes before any narrowing.
    const Case cases[] = {
        {R"({"quality": 7})", "quality", [](const Settings& s) { EXPECT_EQ(s.quality, 3); }},
        {R"({"quality": -1})", "quality", [](const Settings& s) { EXPECT_EQ(s.quality, 0); }},
        {R"({"masterVolume": 1.5})", "masterVolume", [](const Settings& s) { EXPECT_EQ(s.masterVolume, 1.0f); }},
        {R"({"effectsVolume": -0.2})", "effectsVolume", [](const Settings& s) { EXPECT_EQ(s.effectsVolume, 0.0f); }},
        {R"({"width": 10})", "width", [](const Settings& s) { EXPECT_EQ(s.width, 320); }},
        {R"({"height": 100000})", "height", [](const Settings& s) { EXPECT_EQ(s.height, 4320); }},
        {R"({"width": 4294968576})", "width", [](const Settings& s) { EXPECT_EQ(s.width, 7680); }}, // 2^32 + 1280
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir d;
        d.write(c.text);
        support::LogCapture log;
        Settings s;
        std::string error;
        ASSERT_TRUE(s.load(d.dir(), &error)) << error;
        c.check(s);
        const std::vector<std::string> warnings = log.warnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.field), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(Settings::kFileName), std::string::npos) << warnings[0];
    }
    // In range: no warning.
    TempDir d;
    // Quality 3 and volume 0 lie exactly on their limits, which belong to the range.
    d.write(R"({"quality": 3, "masterVolume": 0, "width": 800})");
    support::LogCapture log;
    Settings s;
    // The error pointer may be null when the caller does not want the message.
    ASSERT_TRUE(s.load(d.dir(), nullptr));
    EXPECT_TRUE(log.warnings().empty());
}

} // namespace

namespace {

TEST(SettingsTest, TouchControlsAreWrittenOnlyOnceChosenAndAWrongWordIsKeptAsWritten) {
    Settings s;
    EXPECT_EQ(nlohmann::json::parse(s.toJson()).count("touchControls"), 0u) << "unchosen: settings.json decides";
    support::LogCapture log;
    ASSERT_TRUE(s.parse(R"({"touchControls": "sometimes"})", "f", nullptr));
    // A wrong word leaves the choice empty, which is the same as not chosen, yet the save below
    // still writes the player's word.
    EXPECT_EQ(s.touchControls, "");
    EXPECT_EQ(nlohmann::json::parse(s.toJson())["touchControls"], "sometimes");
    EXPECT_EQ(log.warnings().size(), 1u);
    // Parsed into the same object on purpose: the valid word has to displace the remembered
    // "sometimes", or the next save would write the old one.
    ASSERT_TRUE(s.parse(R"({"touchControls": "never"})", "f", nullptr));
    EXPECT_EQ(s.touchControls, "never");
    EXPECT_EQ(nlohmann::json::parse(s.toJson())["touchControls"], "never");
}

} // namespace
