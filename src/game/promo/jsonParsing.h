#pragma once
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/PngImage.h"
#include "engine/ui/Image.h"

// The small rotating icon of other games on the title: up to three pictures shown one
// after another, 4 s each; tapping it opens the link of the game on show.
class jsonParsing : public engine::Component {
    DERBY_COMPONENT(jsonParsing)
public:
    std::string ServerUrlForLinks;           // the link list; empty: nothing is fetched
    std::vector<std::string> LinksArray;
    std::string Game1UrlWithoutInternet, Game2UrlWithoutInternet, Game3UrlWithoutInternet;
    std::string Game4UrlWithoutInternet, Game5UrlWithoutInternet;
    std::vector<std::string> GameImagesURLs; // the icon pictures
    std::vector<engine::PngImage> GameImageArray;
    std::vector<bool> slotActive;             // which icon slot is on show
    bool IconObject = false;                  // the icon panel is shown
    engine::Ref<engine::Image> iconView;       // where the icon on show is drawn, if anywhere
    engine::Ref<engine::Component> iconPanel;  // shown and hidden with the icon (its press opens the link)
    std::string GenaricURL;
    int imagesCont = 0;
    bool showiconinmainmenu = false;
    int rotationsStarted = 0;                 // for the log and tests

    static constexpr size_t kMaxFeedBytes = 64u << 10;
    static constexpr size_t kMaxPictureBytes = 2u << 20;

    void awake() override;
    void start() override;

    void showIcons();
    void showIconsNew();
    void HideIcons();
    void ShowGame();
    void ChangeGame(int index);
    void EnableDisableImages(int index);
    void ReadDataFromURLForTextFile();
    void ReadDataFromURL();
    void DownloadImages();

private:
    void takeLinks(const std::string& text, bool fromCache);
    bool takePicture(size_t slot, const std::string& bytes);
    void startRotation();
    int picturesAnswered_ = 0, picturesAsked_ = 0;
};
