#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/weapons/ActionCode.h"
#include "game/weapons/InputModel.h"

// Switches the input model between touch and keyboard and hands the actions pressed each
// physics step to whoever listens.
class InputController : public engine::Component {
    DERBY_COMPONENT(InputController)
public:
    static InputController* runtime;
    std::unique_ptr<::InputModel> InputModel = std::make_unique<::InputModel>();
    bool isMobile = false;
    engine::Event<const std::vector<ActionCode>&> AcionPressed;

    void ChangeControllers(bool mobile);
    void ChangeCotroller() { ChangeControllers(!isMobile); }

    void awake() override;
    void fixedUpdate() override;
    void onDestroy() override;
};
