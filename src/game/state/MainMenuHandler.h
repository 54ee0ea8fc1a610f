#pragma once
#include "engine/core/Engine.h"

// On the main menu's panel: shows the house ad and the cross-promotion icons while the
// panel is up. Either may be missing from the scene; then there is nothing to show.
class MainMenuHandler : public engine::Component {
    DERBY_COMPONENT(MainMenuHandler)
public:
    engine::Ref<engine::Component> cb; // the house-ad manager
    engine::Ref<engine::Component> jp; // the cross-promotion feed

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void HideIcons();
};
