/*
 * Fetches a list of links and a set of icon pictures, keeps good copies in a cache, and cycles the
 * title's icon through them on named timers. Links and pictures load independently, so showIcons
 * records that the icon is wanted, and whichever load finishes last starts the display through
 * showIconsNew. From there startRotation enters ChangeGame, which sets the link and the sprite for
 * one slot and schedules the next. ShowGame opens whatever link the current step left in
 * GenaricURL.
 */
#include "game/promo/jsonParsing.h"

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/platform/LinkOpener.h"
#include "engine/ui/CanvasRenderer.h"
#include "game/promo/PromoCache.h"
#include "game/promo/PromoFeed.h"
#include "game/promo/PromoTransport.h"

namespace {
const char* const kLinksKey = "icon-links.txt";
std::string pictureKey(size_t i) { return "icon-" + std::to_string(i) + ".png"; }
const char* const kRotation[] = {"ChangeGame1", "ChangeGame2", "ChangeGame3"};
} // namespace

void jsonParsing::awake() {
    expose("showIcons", [this](const engine::Args&) { showIcons(); });
    expose("showIconsNew", [this](const engine::Args&) { showIconsNew(); });
    expose("HideIcons", [this](const engine::Args&) { HideIcons(); });
    expose("ShowGame", [this](const engine::Args&) { ShowGame(); });
}

void jsonParsing::start() {
    showiconinmainmenu = false;
    GameImageArray.assign(GameImagesURLs.size(), {});
    slotActive.assign(GameImagesURLs.size(), false);
    ReadDataFromURLForTextFile();
    DownloadImages();
}

// A text that does not parse leaves LinksArray as it was, and the cache is written only after
// parsing, so a bad reply cannot replace a good stored copy.
void jsonParsing::takeLinks(const std::string& text, bool fromCache) {
    PromoFeed feed;
    std::string why;
    if (!PromoFeed::parse(text, feed, &why)) {
        engine::Log::warning("Cross-promotion link list refused: " + why);
        return;
    }
    if (!fromCache) engine::Log::info("File Read Successfully from server");
    LinksArray = feed.lines; // replaces: a second read must not push the links down the list
    if (!fromCache) PromoCache::store(kLinksKey, text);
    // The pictures may have come first and found no links to rotate.
    if (showiconinmainmenu && imagesCont > 0 && !IconObject) showIconsNew();
}

void jsonParsing::ReadDataFromURLForTextFile() {
    // Captures this without a guard of its own, so the reply handler calls it only after testing
    // self. The cached text goes through the same parser as a fresh one.
    auto fromCache = [this] {
        std::string cached;
        if (PromoCache::load(kLinksKey, cached)) takeLinks(cached, true);
        else PromoTransport::noteNothingToShow();
    };
    if (ServerUrlForLinks.empty()) return; // not configured: the feature is off
    engine::Ref<engine::Component> self(this);
    PromoTransport::get(ServerUrlForLinks, kMaxFeedBytes, [this, self, fromCache](bool ok, const std::string& body) {
        if (!self) return;
        if (ok && !body.empty()) takeLinks(body, false);
        else fromCache();
    });
}

void jsonParsing::ReadDataFromURL() {
    if (ServerUrlForLinks.empty()) return;
    engine::Ref<engine::Component> self(this);
    PromoTransport::get(ServerUrlForLinks, kMaxFeedBytes, [this, self](bool ok, const std::string& body) {
        if (!self || !ok) return;
        std::map<std::string, std::string> f;
        // The link list is plain text; read as the JSON record it simply has no fields.
        if (!engine::readJsonStringFields(body, {"Gameurl1", "Gameurl2", "Gameurl3"}, f)) return;
        Game1UrlWithoutInternet = f["Gameurl1"];
        Game2UrlWithoutInternet = f["Gameurl2"];
        Game3UrlWithoutInternet = f["Gameurl3"];
    });
}

bool jsonParsing::takePicture(size_t slot, const std::string& bytes) {
    engine::PngImage img;
    std::string err;
    if (!engine::PngImage::decode(bytes, img, &err, 1024, 1024 * 1024)) {
        engine::Log::warning("Cross-promotion icon " + std::to_string(slot + 1) + " refused: " + err);
        return false;
    }
    // Counted only when the slot was empty, so a repeat download does not count the slot twice.
    // The test has to come before the move below fills the slot.
    if (GameImageArray[slot].rgba.empty()) ++imagesCont;
    engine::CanvasRenderer::setSpritePicture("promo-icon-" + std::to_string(slot), img);
    GameImageArray[slot] = std::move(img);
    return true;
}

void jsonParsing::DownloadImages() {
    if (GameImageArray.size() != GameImagesURLs.size()) {
        GameImageArray.resize(GameImagesURLs.size());
        slotActive.resize(GameImagesURLs.size(), false);
    }
    picturesAnswered_ = 0;
    picturesAsked_ = 0;
    // Counted in full before the first request, so that an early answer cannot match a partial
    // total: with three addresses, one of them empty, the total is 2 and the second answer ends
    // the round.
    for (const auto& u : GameImagesURLs) picturesAsked_ += !u.empty();
    engine::Ref<engine::Component> self(this);
    for (size_t i = 0; i < GameImagesURLs.size(); ++i) {
        auto done = [this, self, i](bool ok, const std::string& body) {
            if (!self) return;
            // A picture that decoded but could not be stored stays in its slot; the empty test
            // below keeps the cached copy from replacing it.
            if (!(ok && takePicture(i, body) && PromoCache::store(pictureKey(i), body))) {
                std::string cached;
                if (GameImageArray[i].rgba.empty() && PromoCache::load(pictureKey(i), cached)) takePicture(i, cached);
            }
            // Only with a picture to show: after a failed round this would start the next
            // round at once, a request loop while offline.
            if (++picturesAnswered_ == picturesAsked_ && showiconinmainmenu && imagesCont > 0) showIcons();
        };
        if (GameImagesURLs[i].empty()) continue;
        else PromoTransport::get(GameImagesURLs[i], kMaxPictureBytes, done);
    }
}

void jsonParsing::showIcons() {
    showiconinmainmenu = true;
    showIconsNew();
}

void jsonParsing::showIconsNew() {
    // A retry timer can still fire after HideIcons; the cleared flag makes it end here.
    if (!showiconinmainmenu) return;
    if (imagesCont <= 0) {
        bool anyAddress = !ServerUrlForLinks.empty();
        for (const auto& u : GameImagesURLs) anyAddress |= !u.empty();
        if (!anyAddress) return; // nothing configured, nothing to retry
        // Repeated calls leave one retry pending, not several.
        cancelInvoke("showIconsNew");
        ReadDataFromURL();
        DownloadImages();
        invoke("showIconsNew", 10.f, [this] { showIconsNew(); });
        return;
    }
    if (LinksArray.size() < PromoFeed::kMinLines) return; // the rotation needs three links
    // Keeps takeLinks from starting the rotation afresh when links are read again.
    IconObject = true;
    if (engine::Component* panel = iconPanel.get()) panel->gameObject().setActive(true);
    startRotation();
}

void jsonParsing::startRotation() {
    // A later showing restarts the rotation instead of adding a second one beside it.
    for (const char* name : kRotation) cancelInvoke(name);
    ++rotationsStarted;
    ChangeGame(0);
}

void jsonParsing::ChangeGame(int index) {
    if (size_t(index) < LinksArray.size()) GenaricURL = LinksArray[size_t(index)];
    EnableDisableImages(index);
    int next = (index + 1) % 3;
    // The timer bears the name of the step it will run, so startRotation can cancel it by name:
    // index 0 sets ChangeGame2, and index 2 wraps to 0 and sets ChangeGame1. A full turn takes 12
    // s.
    invoke(kRotation[next], 4.f, [this, next] { ChangeGame(next); });
}

void jsonParsing::EnableDisableImages(int index) {
    for (size_t i = 0; i < slotActive.size(); ++i) slotActive[i] = int(i) == index;
    if (engine::Image* view = iconView.get()) view->sprite = "promo-icon-" + std::to_string(index);
}

void jsonParsing::ShowGame() {
    if (!GenaricURL.empty()) engine::LinkOpener::open(GenaricURL);
}

void jsonParsing::HideIcons() {
    showiconinmainmenu = false;
    IconObject = false;
    if (engine::Component* panel = iconPanel.get()) panel->gameObject().setActive(false);
}
