// The player's settings file: defaults, round trip, refusals and clamping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "engine/core/Log.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder; write() puts a settings file in it.
struct TempDir : support::TempDir {
    void write(const std::string& text) const { support::TempDir::write(Settings::kFileName, text); }
};

struct Warnings {
    std::vector<std::string> lines;
    int id;
    Warnings() {
        id = engine::Log::addSink([this](engine::LogLevel l, const std::string& t) {
            if (l == engine::LogLevel::Warning) lines.push_back(t);
        });
    }
    ~Warnings() { engine::Log::removeSink(id); }
};

TEST(SettingsTest, NoFileGivesTheDefaultsAndMissingFieldsKeepThem) {
    TempDir d;
    Settings s;
    std::string error;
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
    EXPECT_EQ(p, want);
}

TEST(SettingsTest, WhatIsSavedIsWhatTheNextRunLoads) {
    TempDir d;
    Settings s;
    s.width = 1920;
    s.height = 1080;
    s.fullscreen = true;
    s.vsync = false;
    s.quality = 0;
    s.masterVolume = 0.5f;
    s.musicVolume = 0.0f;
    s.effectsVolume = 0.75f;
    std::string error;
    ASSERT_TRUE(s.save(d.dir(), &error)) << error;
    EXPECT_FALSE(fs::exists(d.path / (std::string(Settings::kFileName) + ".tmp")));
    Settings back;
    ASSERT_TRUE(back.load(d.dir(), &error)) << error;
    EXPECT_EQ(back, s);
}

TEST(SettingsTest, ABadFileIsRefusedNamingTheFileAndFieldAndChangesNothing) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    const Case cases[] = {
        {"{\"width\": 1024,", "not valid JSON"},
        {"[1, 2]", "expected an object"},
        {R"({"width": "wide"})", "\"width\""},
        {R"({"height": 720.5})", "\"height\""},
        {R"({"fullscreen": 1})", "\"fullscreen\""},
        {R"({"quality": true})", "\"quality\""},
        {R"({"masterVolume": "loud"})", "\"masterVolume\""},
        {R"({"vsync": false, "effectsVolume": null})", "\"effectsVolume\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir d;
        d.write(c.text);
        Settings s;
        std::string error;
        EXPECT_FALSE(s.load(d.dir(), &error));
        EXPECT_NE(error.find(Settings::kFileName), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(s, Settings{}); // nothing half-read
    }
}

TEST(SettingsTest, OutOfRangeValuesAreClampedWithAWarningNamingTheField) {
    struct Case {
        const char* text;
        const char* field;
        void (*check)(const Settings&);
    };
    const Case cases[] = {
        {R"({"quality": 7})", "quality", [](const Settings& s) { EXPECT_EQ(s.quality, 3); }},
        {R"({"quality": -1})", "quality", [](const Settings& s) { EXPECT_EQ(s.quality, 0); }},
        {R"({"masterVolume": 1.5})", "masterVolume", [](const Settings& s) { EXPECT_EQ(s.masterVolume, 1.0f); }},
        {R"({"effectsVolume": -0.2})", "effectsVolume", [](const Settings& s) { EXPECT_EQ(s.effectsVolume, 0.0f); }},
        {R"({"width": 10})", "width", [](const Settings& s) { EXPECT_EQ(s.width, 320); }},
        {R"({"height": 100000})", "height", [](const Settings& s) { EXPECT_EQ(s.height, 4320); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir d;
        d.write(c.text);
        Warnings w;
        Settings s;
        std::string error;
        ASSERT_TRUE(s.load(d.dir(), &error)) << error;
        c.check(s);
        ASSERT_EQ(w.lines.size(), 1u);
        EXPECT_NE(w.lines[0].find(c.field), std::string::npos) << w.lines[0];
        EXPECT_NE(w.lines[0].find(Settings::kFileName), std::string::npos) << w.lines[0];
    }
    // In range: no warning.
    TempDir d;
    d.write(R"({"quality": 3, "masterVolume": 0, "width": 800})");
    Warnings w;
    Settings s;
    ASSERT_TRUE(s.load(d.dir(), nullptr));
    EXPECT_TRUE(w.lines.empty());
}

} // namespace
