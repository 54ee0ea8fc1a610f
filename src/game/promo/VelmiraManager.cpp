/*
 * Fetches a house-ad feed, picks one of two games from it, fetches that game's picture and opens
 * the panel. start() hands the feed to takeFeed, which sets GameURL and calls DownloadPicture;
 * takePicture then decodes the bytes and sets isImageDownloaded, which showVelmira needs before it
 * opens the panel. Both downloads fall back to PromoCache, and ispotrate selects the addresses,
 * cache keys and first-game flag.
 */
#include "game/promo/VelmiraManager.h"

#include "engine/core/Log.h"
#include "engine/platform/LinkOpener.h"
#include "engine/ui/CanvasRenderer.h"
#include "game/promo/PromoCache.h"
#include "game/promo/PromoFeed.h"
#include "game/promo/PromoTransport.h"

namespace {
constexpr size_t kMaxFeedBytes = 64u << 10;
constexpr size_t kMaxPictureBytes = 4u << 20;
} // namespace

void VelmiraManager::awake() {
    expose("showVelmira", [this](const engine::Args&) { showVelmira(); });
    expose("GoToPlayStore", [this](const engine::Args&) { GoToPlayStore(); });
    expose("CloseVelmira", [this](const engine::Args&) { CloseVelmira(); });
}

void VelmiraManager::start() {
    const std::string& url = ispotrate ? serverlinkPotrait : serverlink;
    const std::string key = ispotrate ? "house-feed-portrait.txt" : "house-feed.txt";
    auto fromCache = [this, key] {
        std::string cached;
        if (PromoCache::load(key, cached)) takeFeed(cached, true);
        else PromoTransport::noteNothingToShow();
    };
    if (url.empty()) return; // not configured: the feature is off
    // The reply may come after the component has gone, so the callback tests self before it
    // touches a member.
    engine::Ref<engine::Component> self(this);
    PromoTransport::get(url, kMaxFeedBytes, [this, self, key, fromCache](bool ok, const std::string& body) {
        if (!self) return;
        if (ok && !body.empty()) {
            takeFeed(body, false);
            // takeFeed leaves the list alone when it refuses a body, so a list still empty here
            // means this body must not be cached and the saved feed is tried.
            if (!LinksArray.empty()) PromoCache::store(key, body);
            else fromCache();
        } else {
            fromCache();
        }
    });
}

void VelmiraManager::takeFeed(const std::string& text, bool fromCache) {
    PromoFeed feed;
    std::string why;
    if (!PromoFeed::parse(text, feed, &why)) {
        if (!fromCache) engine::Log::warning("House-ad feed refused: " + why);
        return;
    }
    LinksArray = feed.lines;
    // Entry 0 is compared with this game's own identifier: on a match the link in entry 2 is
    // promoted, otherwise entry 1. A parsed feed has at least three entries, so these indexes
    // exist.
    bool promoteFirst = LinksArray[0] != ownStoreId;
    GameURL = promoteFirst ? LinksArray[1] : LinksArray[2];
    (ispotrate ? firstGamePotrait : firstGame) = promoteFirst;
    DownloadPicture();
}

bool VelmiraManager::takePicture(const std::string& bytes) {
    engine::PngImage img;
    std::string err;
    // Decoded into a local first, so bytes that fail leave the current picture and
    // isImageDownloaded unchanged.
    if (!engine::PngImage::decode(bytes, img, &err)) {
        engine::Log::warning("House-ad picture refused: " + err);
        return false;
    }
    picture = std::move(img);
    isImageDownloaded = true;
    engine::CanvasRenderer::setSpritePicture(kPictureSprite, picture);
    if (engine::Image* view = pictureView.get()) {
        view->sprite = kPictureSprite;
    }
    return true;
}

void VelmiraManager::DownloadPicture() {
    // showVelmira can call this repeatedly while there is no picture; downloading_ keeps a second
    // request from starting during the first.
    if (LinksArray.empty() || downloading_) return; // no usable feed: nothing to promote
    bool first = ispotrate ? firstGamePotrait : firstGame;
    const std::string& url =
        ispotrate ? (first ? firstGameImagePotrait : secondGameImagePotrait) : (first ? firstGameImage : secondGameImage);
    // The second game in portrait gives "house-portrait-2.png", so the four pictures don't
    // overwrite one another.
    const std::string key = std::string("house-") + (ispotrate ? "portrait-" : "") + (first ? "1" : "2") + ".png";
    // cont limits the automatic opening to one time. showVelmira is called only with a picture
    // present, so it does not come back into DownloadPicture.
    auto finish = [this] {
        downloading_ = false;
        if (isImageDownloaded && cont == 0) {
            cont = 1;
            showVelmira();
        }
    };
    auto fromCache = [this, key] {
        std::string cached;
        if (PromoCache::load(key, cached)) takePicture(cached);
    };
    if (url.empty()) {
        fromCache();
        finish();
        return;
    }
    downloading_ = true;
    engine::Ref<engine::Component> self(this);
    PromoTransport::get(url, kMaxPictureBytes, [this, self, key, fromCache, finish](bool ok, const std::string& body) {
        if (!self) return;
        // Bytes are cached only once they have decoded. The cache is read only if no picture is
        // held, so a failed download doesn't replace one already taken.
        if (ok && takePicture(body)) PromoCache::store(key, body);
        else if (!isImageDownloaded) fromCache();
        finish();
    });
}

void VelmiraManager::showVelmira() {
    // Without a picture this asks for one instead; finish opens the panel later if cont is still
    // 0.
    if (!isImageDownloaded) {
        DownloadPicture();
        return;
    }
    setPanel(true);
}

void VelmiraManager::setPanel(bool shown) {
    panelShown = shown;
    if (engine::GameObject* p = panel.get()) p->setActive(shown);
}

void VelmiraManager::GoToPlayStore() {
    // The panel closes even when GameURL is empty and there is no link to open.
    setPanel(false);
    if (!GameURL.empty()) engine::LinkOpener::open(GameURL);
}

void VelmiraManager::CloseVelmira() { setPanel(false); }
