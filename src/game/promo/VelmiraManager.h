#pragma once
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/PngImage.h"
#include "engine/ui/Image.h"

// The full-screen house ad on the title: one promoted game's picture with a button that
// opens its link and a close button. The feed's first line is a store identifier; when it
// names this game, the second game is promoted instead.
class VelmiraManager : public engine::Component {
    DERBY_COMPONENT(VelmiraManager)
public:
    std::string serverlink, serverlinkPotrait;                  // the feeds; empty: nothing fetched
    std::string firstGameImage, secondGameImage;                // landscape pictures
    std::string firstGameImagePotrait, secondGameImagePotrait;  // portrait pictures
    std::string ownStoreId;                                     // this application's store identifier
    bool ispotrate = false;
    std::vector<std::string> LinksArray;
    bool isImageDownloaded = false;
    bool firstGame = true, firstGamePotrait = true;
    int cont = 0;
    std::string GameURL;
    engine::PngImage picture;
    bool panelShown = false;
    // The full-screen panel and the view its picture fills (the scene's; either may be absent).
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::Image> pictureView;
    static constexpr const char* kPictureSprite = "house-ad";

    void awake() override;
    void start() override;

    void showVelmira();
    void GoToPlayStore();
    void CloseVelmira();
    void DownloadPicture();

private:
    void takeFeed(const std::string& text, bool fromCache);
    bool takePicture(const std::string& bytes);
    void setPanel(bool shown);
    bool downloading_ = false;
};
