#pragma once
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

// Shows a saved number (the coin balance by default) whenever it starts or is shown again.
class ShowCoins : public engine::Component {
    DERBY_COMPONENT(ShowCoins)
public:
    engine::Ref<engine::Text> CoinText;
    std::string PlayerPrefString = "Coins";

    void start() override;
    void onEnable() override;
    void refresh();
};
