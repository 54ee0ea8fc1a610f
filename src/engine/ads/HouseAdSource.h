#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdSource.h"
#include "engine/net/HttpClient.h"

namespace engine {

class GameObject;
struct PngImage;

// The publisher's own ads: a JSON manifest at a configured address lists creatives, each a
// PNG picture with a title and a link,
//   {"creatives": [{"title": "...", "image": "a.png", "link": "https://...", "kind": "banner"}]}
// ("kind" optional: banner, interstitial or rewarded; without it a creative serves any kind;
// "image" relative to the manifest's address). Loading a kind fetches the manifest, takes
// the next fitting creative in turn and fetches its picture; a creative whose picture does
// not come or does not decode still shows, as a plain panel with its title. Shown ads are
// canvas panels under the root "AdsCanvas": AdsCanvas/<name>/banner (300 x 250, bottom
// left), .../smallbanner (320 x 50, top), .../interstitial and .../rewarded (whole screen,
// with a Close button). A decoded picture fills its panel; the title is its caption.
class HouseAdSource : public AdSource {
public:
    using Transport = std::function<uint64_t(HttpRequest, HttpClient::Callback)>;
    HouseAdSource(std::string name, std::string manifestUrl, Transport transport = {});
    ~HouseAdSource() override;

    const std::string& name() const override { return name_; }
    void load(AdKind kind, Loaded done) override;
    bool ready(AdKind kind) const override;
    bool show(AdKind kind, Closed closed) override;
    void hide(AdKind kind) override;

    struct Creative {
        std::string title, image, link, kind;
        bool pictureDecoded = false;
        int width = 0, height = 0;
        std::shared_ptr<const PngImage> picture; // decoded pixels, shared by copies
    };
    // Parses a manifest; false with `error` for anything but the shape above. Links that are
    // not http(s) are dropped (the creative stays, without a link).
    static bool parseManifest(const std::string& body, std::vector<Creative>& out, std::string* error);
    // The picture's address: absolute as given, else next to the manifest.
    static std::string resolve(const std::string& manifestUrl, const std::string& ref);
    static constexpr size_t kManifestBytes = 64u << 10;
    static constexpr size_t kPictureBytes = 2u << 20;
    static GameObject* panel(const std::string& sourceName, AdKind kind);

private:
    std::string name_, url_;
    Transport transport_;
    size_t next_ = 0;
    std::map<AdKind, Creative> loaded_;
    std::map<AdKind, Closed> closed_;
    std::map<AdKind, std::string> linkShown_;
    std::vector<uint64_t> inFlight_;
    void fetchPicture(AdKind kind, Creative c, Loaded done);
    void close(AdKind kind, bool completed);
};

} // namespace engine
