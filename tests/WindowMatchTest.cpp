// The game in a window under a virtual display: a Derby match is drawn, with its HUD.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/Settings.h"
#include "app/WindowHost.h"
#include "engine/platform/QuitRequest.h"
#include "engine/render/RenderSystem.h"
#include "game/menu/MainMenuScript.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

bool haveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// The display to draw on: the one we run under, else a virtual one of our own.
std::string displayPrefix() {
    const char* d = std::getenv("DISPLAY");
    if (d && *d) return "";
    return "xvfb-run -a -s '-screen 0 1280x720x24' ";
}

int run(const std::string& cmd, std::string& out) {
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowMatchTest, ADerbyMatchIsDrawnWithItsHealthBar) {
    const char* display = std::getenv("DISPLAY");
    if (!(display && *display) && !haveXvfb()) GTEST_SKIP() << "no display and xvfb-run is not installed";
    support::TempDir tmp; // of its own: other checkouts may run the suite at the same time
    const fs::path dir = tmp.path;
    fs::path shot = dir / "match.png";
    fs::path script = dir / "match.derby";
    std::ofstream(script) << "start\nwait 0.2\nclick Canvas/TitlePanel/PlayButton\nclick Canvas/ModeSelectionPanel/DerbyButton\n"
                             "click Canvas/GaragePanel/AllButtons/SelectButton\nclick Canvas/LevelSelection/PlayButton\nwait 5.3\nexpect-scene GamePlayNew\n"
                             "wait 2\nkey up down\nwait 3\nscreenshot "
                          << shot.string() << "\n";
    fs::path sound = dir / "sound.raw";
    std::string out;
    // The sound device writes to a file: the match is heard as well as seen.
    int code = run("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + sound.string() + " SDL_DISKAUDIODELAY=1 " +
                       displayPrefix() + std::string(DERBY_BINARY) + " script " + script.string() +
                       " --window --quiet --data-dir " + (dir / "data").string(),
                   out);
    ASSERT_EQ(code, 0) << out;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(engine::RenderSystem::readPng(shot.string(), w, h, rgba)) << out;
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    auto px = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; };
    // Not blank: the picture holds many different colours.
    std::vector<bool> seen(4096);
    int distinct = 0;
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 7) {
            const uint8_t* p = px(x, y);
            int key = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
            if (!seen[key]) {
                seen[key] = true;
                ++distinct;
            }
        }
    EXPECT_GT(distinct, 20) << "a blank or flat picture";
    // The health bar (top left; it empties from the right): green.
    int green = 0;
    for (int y = 34; y <= 46; y += 3)
        for (int x = 30; x <= 190; x += 20) {
            const uint8_t* p = px(x, y);
            green += p[1] > 150 && p[0] < 100 && p[2] < 100;
        }
    EXPECT_GE(green, 30) << "health bar colour missing";

    // Ten seconds and more of 44.1 kHz stereo float, clearly audible while the engine revs.
    std::ifstream raw(sound, std::ios::binary);
    std::vector<float> samples;
    raw.seekg(0, std::ios::end);
    size_t bytes = static_cast<size_t>(raw.tellg());
    raw.seekg(0);
    samples.resize(bytes / sizeof(float));
    raw.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    ASSERT_GT(samples.size(), 44100u * 2 * 10) << "less than ten seconds of sound";
    size_t from = 0;
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i) sum += static_cast<double>(samples[i]) * samples[i];
    double rms = std::sqrt(sum / static_cast<double>(samples.size() - from));
    EXPECT_GT(rms, 0.02) << "the match is silent";
    fs::remove_all(dir);
}

// A key a script presses between two drawn frames reaches the game: the rocket key spends a
// rocket, as it does headless.
TEST(WindowMatchTest, ScriptedKeyPressesReachTheGameInAWindow) {
    const char* display = std::getenv("DISPLAY");
    if (!(display && *display) && !haveXvfb()) GTEST_SKIP() << "no display and xvfb-run is not installed";
    support::TempDir tmp;
    const fs::path script = tmp.path / "keys.derby";
    std::ofstream(script) << "set-key ModeSelection 1\nset-key SelectedLevel 0\nset-key Rockets 3\nset-key Shields 2\n"
                             "start-scene GamePlayNew\nwait 6\nkey q down\nwait 0.1\nkey q up\n"
                             "expect GamePlayHud.totalRockets 2\n";
    std::string out;
    const int code = run("SDL_AUDIODRIVER=dummy " + displayPrefix() + std::string(DERBY_BINARY) + " script " +
                             script.string() + " --window --quiet --data-dir " + (tmp.path / "data").string(),
                         out);
    EXPECT_EQ(code, 0) << out;
}

// The exit question's Yes ends the window's frame loop, as closing the window does; the
// application then closes as usual.
TEST(WindowMatchTest, TheExitQuestionsYesEndsTheWindowLoop) {
    const char* display = std::getenv("DISPLAY");
    if (!(display && *display)) GTEST_SKIP() << "needs a display";
    support::TempDir tmp;
    engine::QuitRequest::clear();
    WindowHost host;
    Application app;
    AppOptions options;
    options.dataDir = (tmp.path / "data").string();
    options.logToStderr = false;
    std::string error;
    ASSERT_TRUE(app.init(options, &error)) << error;
    ASSERT_TRUE(host.open(app, Settings(), true, &error)) << error;
    app.start();
    for (int i = 0; i < 60 && app.runtime().activeScene() != "MainMenu"; ++i) host.frame(1.0f / 60);
    host.frame(1.0f / 60);
    auto* menu = app.runtime().findObjectOfType<MainMenuScript>();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(host.closed());
    menu->Exitpanelon();
    menu->Yes();
    EXPECT_TRUE(host.closed());
    EXPECT_EQ(host.runUntilClosed(), 0) << "returns at once";
    engine::QuitRequest::clear();
}

} // namespace
