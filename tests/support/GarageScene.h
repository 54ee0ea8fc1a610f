#pragma once
#include <string>

#include "engine/core/Engine.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"

class CarMovingScript;
class MainMenuScript;

namespace support {

// The real garage (showroom, camera, panel, gun shop) on a bare menu canvas, closed until
// open() shows it in a mode.
class GarageScene : public GameSceneTest {
protected:
    void SetUp() override;
    void open(int mode);
    void close();
    // Active in the hierarchy, by path from the canvas ("GaragePanel/AllButtons/BuyButton").
    bool shown(const std::string& path) const;
    std::string text(const std::string& path) const;
    engine::GameObject* at(const std::string& path) const;
    // Index of the skin marker shown, -1 for none, -2 for more than one.
    int marker() const;
    int detailsShown() const;

    engine::Runtime rt;
    LogCapture log;
    engine::GameObject* canvas = nullptr;
    engine::GameObject* panel = nullptr;
    CarMovingScript* garage = nullptr;
    MainMenuScript* menu = nullptr;
};

} // namespace support
