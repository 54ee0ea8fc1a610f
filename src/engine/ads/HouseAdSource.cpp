/*
 * Loading takes up to two requests: load fetches the manifest and picks a creative, then
 * fetchPicture fetches its picture and stores the result under its kind, where ready and show
 * look. show finds its canvas objects by name and creates the ones not there yet, so a repeated
 * showing updates the same panel. The close callback waits in closed_ until the Close button ends
 * the ad. Request callbacks and button listeners hold a bare pointer to the source, which is why
 * the destructor cancels the requests and destroys the panels.
 */
#include "engine/ads/HouseAdSource.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/LinkPolicy.h"
#include "engine/render/PngImage.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// Looks at direct children only; the first match wins, and null means there is none.
GameObject* findChild(GameObject& parent, const std::string& name) {
    for (Transform* t : parent.transform().children())
        if (t->gameObject().name() == name) return &t->gameObject();
    return nullptr;
}

// Searching before creating keeps repeated showings from piling up duplicates. A new child gets
// its RectTransform at once, because callers dereference it without a check.
GameObject& child(GameObject& parent, const std::string& name) {
    if (GameObject* g = findChild(parent, name)) return *g;
    auto& g = GameObject::create(name, &parent.transform());
    g.addComponent<RectTransform>();
    return g;
}

// A button's fill and its words, filling it.
void face(GameObject& button, const std::string& words, Color fill) {
    // Fill and words are set only when their components are first added; a later call with other
    // values leaves the button as it was.
    if (!button.getComponent<Image>()) button.addComponent<Image>().color = fill;
    GameObject& label = child(button, "Label");
    if (label.getComponent<Text>()) return;
    auto& r = *label.getComponent<RectTransform>();
    // Anchors in opposite corners with no extra size stretch the label over the whole button.
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    auto& t = label.addComponent<Text>();
    t.text = words;
    t.color = Color(0.1f, 0.1f, 0.12f, 1);
}

GameObject& adsRoot() {
    if (GameObject* root = Runtime::get().find("AdsCanvas", true)) return *root;
    auto& root = GameObject::create("AdsCanvas");
    auto& rt = root.addComponent<RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    rt.sortingOrder = 100; // over every scene's canvas
    // The root outlives scene changes, and each source keeps its panels under a child with its own
    // name.
    keepAcrossScenes(root);
    return root;
}

} // namespace

HouseAdSource::HouseAdSource(std::string name, std::string manifestUrl, Transport transport)
    : name_(std::move(name)), url_(std::move(manifestUrl)), transport_(std::move(transport)) {
    // An empty transport falls back to the real HTTP client; a caller that passes one decides how
    // requests are answered.
    if (!transport_) transport_ = [](HttpRequest r, HttpClient::Callback cb) { return HttpClient::send(std::move(r), std::move(cb)); };
}

HouseAdSource::~HouseAdSource() {
    // A reply after the source is gone must not reach it.
    for (uint64_t id : inFlight_) HttpClient::cancel(id);
    // Its panels' buttons point at it.
    if (!Runtime::current()) return;
    // Only this source's branch is destroyed; the root stays for other sources.
    if (GameObject* root = Runtime::get().find("AdsCanvas", true))
        if (GameObject* mine = findChild(*root, name_)) destroy(*mine);
}

// Malformed input leaves `out` untouched, while a well-formed list clears it first, so it ends
// empty when no creative is usable. `error` may be null.
bool HouseAdSource::parseManifest(const std::string& body, std::vector<Creative>& out, std::string* error) {
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, tested
    // next.
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("creatives") || !j["creatives"].is_array()) {
        if (error) *error = "manifest: expected an object with a \"creatives\" list";
        return false;
    }
    out.clear();
    for (const auto& c : j["creatives"]) {
        if (!c.is_object()) continue;
        Creative cr;
        // A missing field or one that is not a string reads as empty, so a wrong type costs that
        // field and not the whole creative.
        auto str = [&](const char* key) { return c.contains(key) && c[key].is_string() ? c[key].get<std::string>() : std::string(); };
        cr.title = str("title");
        cr.image = str("image");
        cr.link = str("link");
        cr.kind = str("kind");
        if (!cr.link.empty() && !LinkPolicy::refusal(cr.link).empty()) cr.link.clear();
        // A creative needs a title or a picture, or there would be nothing to show.
        if (cr.title.empty() && cr.image.empty()) continue;
        out.push_back(std::move(cr));
    }
    if (out.empty()) {
        if (error) *error = "manifest: no usable creative";
        return false;
    }
    return true;
}

// The reference replaces what follows the manifest's last slash: a manifest at ads/list.json and a
// picture a.png give ads/a.png.
std::string HouseAdSource::resolve(const std::string& manifestUrl, const std::string& ref) {
    if (ref.rfind("http://", 0) == 0 || ref.rfind("https://", 0) == 0) return ref;
    const size_t slash = manifestUrl.rfind('/');
    const size_t schemeEnd = manifestUrl.find("://");
    // A last slash that belongs to "://" means the address is a bare host; cutting there would
    // lose the host, so the reference is appended after a new slash.
    if (slash == std::string::npos || (schemeEnd != std::string::npos && slash < schemeEnd + 3)) return manifestUrl + "/" + ref;
    return manifestUrl.substr(0, slash + 1) + ref;
}

// Each failure of the manifest step reports false with a reason and leaves an earlier loaded
// creative of this kind in place.
void HouseAdSource::load(AdKind kind, Loaded done) {
    HttpRequest req;
    req.url = url_;
    req.maxBytes = kManifestBytes;
    const uint64_t id = transport_(std::move(req), [this, kind, done](const HttpResponse& r) {
        if (!r.ok || r.status < 200 || r.status >= 300) {
            if (done) done(false, r.ok ? "manifest: status " + std::to_string(r.status) : "manifest: " + r.error);
            return;
        }
        std::vector<Creative> all;
        std::string why;
        if (!parseManifest(r.body, all, &why)) {
            if (done) done(false, why);
            return;
        }
        const std::string want = adKindName(kind);
        for (size_t i = 0; i < all.size(); ++i) {
            // The search starts at next_ and wraps. With three creatives and next_ at 2 it tries
            // 2, 0, 1; if 0 fits, i is 1 and next_ becomes (2 + 1 + 1) % 3 = 1. The modulo also
            // keeps the index in range when a newer manifest is shorter. All kinds share this one
            // position.
            const Creative& c = all[(next_ + i) % all.size()];
            if (!c.kind.empty() && c.kind != want) continue;
            next_ = (next_ + i + 1) % all.size();
            // The creative is passed by value, since `all` is gone once this callback returns.
            fetchPicture(kind, c, done);
            return;
        }
        if (done) done(false, "manifest: no creative for " + want);
    });
    // The id is kept so that the destructor can cancel the request.
    inFlight_.push_back(id);
}

// Both paths fill loaded_ before calling done, so ready is already true inside the callback. A
// failed picture is not a failed load: done still gets true.
void HouseAdSource::fetchPicture(AdKind kind, Creative c, Loaded done) {
    if (c.image.empty()) {
        loaded_[kind] = c;
        if (done) done(true, "");
        return;
    }
    HttpRequest req;
    req.url = resolve(url_, c.image);
    req.maxBytes = kPictureBytes;
    // The lambda is mutable because it completes its own copy of the creative with the decoded
    // picture.
    const uint64_t id = transport_(std::move(req), [this, kind, c, done](const HttpResponse& r) mutable {
        auto png = std::make_shared<PngImage>();
        if (r.ok && r.status >= 200 && r.status < 300 && PngImage::decode(r.body, *png)) {
            c.pictureDecoded = true;
            c.width = png->width;
            c.height = png->height;
            // The move comes last, since it empties png and the size is read from it above.
            c.picture = std::move(png);
        }
        loaded_[kind] = c;
        if (done) done(true, "");
    });
    inFlight_.push_back(id);
}

bool HouseAdSource::ready(AdKind kind) const { return loaded_.count(kind) != 0; }

// Unlike show, this creates nothing: null means that the root, the source's branch or the panel
// does not exist yet.
GameObject* HouseAdSource::panel(const std::string& sourceName, AdKind kind) {
    GameObject* root = Runtime::get().find("AdsCanvas", true);
    GameObject* src = root ? findChild(*root, sourceName) : nullptr;
    return src ? findChild(*src, adKindName(kind)) : nullptr;
}

bool HouseAdSource::show(AdKind kind, Closed closed) {
    auto it = loaded_.find(kind);
    if (it == loaded_.end()) return false;
    // A copy, because the erase below would leave a reference into the map dangling.
    const Creative c = it->second;
    // A full-screen ad is used up once shown; the banner stays until hidden.
    if (kind == AdKind::Interstitial || kind == AdKind::Rewarded) loaded_.erase(it);
    // A callback still stored for this kind is replaced without being run.
    closed_[kind] = std::move(closed);

    GameObject& source = child(adsRoot(), name_);
    auto& srt = *source.getComponent<RectTransform>();
    srt.anchorMin = {0, 0};
    srt.anchorMax = {1, 1};
    srt.sizeDelta = {0, 0};
    GameObject& p = child(source, adKindName(kind));
    auto& rt = *p.getComponent<RectTransform>();
    if (kind == AdKind::Banner) {
        // Anchors and pivot share one corner, so a zero position puts the panel flush against it.
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.anchoredPosition = {0, 0};
        rt.sizeDelta = {300, 250};
    } else if (kind == AdKind::SmallBanner) {
        rt.anchorMin = rt.anchorMax = rt.pivot = {0.5f, 1};
        rt.anchoredPosition = {0, 0};
        rt.sizeDelta = {320, 50};
    } else {
        rt.anchorMin = {0, 0};
        rt.anchorMax = {1, 1};
        rt.sizeDelta = {0, 0};
    }
    Image* img = p.getComponent<Image>();
    if (!img) img = &p.addComponent<Image>();
    // The canvas renderer uploads the picture under the sprite's name; without one the panel
    // is plain and names the ad.
    if (c.picture) {
        // The name joins source, kind and image, so two sources with equally named pictures do not
        // overwrite each other's.
        img->sprite = name_ + "/" + adKindName(kind) + "/" + c.image;
        img->color = Color::white();
        CanvasRenderer::setSpritePicture(img->sprite, *c.picture);
    } else {
        // The panel may have shown a picture before, so sprite and colour are both reset.
        img->sprite = "";
        img->color = Color(0.08f, 0.08f, 0.12f, 0.95f);
    }
    GameObject& title = child(p, "Title");
    Text* t = title.getComponent<Text>();
    if (!t) t = &title.addComponent<Text>();
    t->text = c.title;
    const bool strip = kind == AdKind::SmallBanner;
    auto& trt = *title.getComponent<RectTransform>();
    if (c.picture && !strip) {
        // A caption along the bottom, over the picture.
        trt.anchorMin = {0, 0};
        trt.anchorMax = {1, 0};
        trt.pivot = {0.5f, 0};
        trt.sizeDelta = {0, 40};
        t->fontSize = 24;
    } else {
        t->fontSize = strip ? 20 : 28;
    }
    // Set on each showing, because a reused title may still be hidden from an earlier ad. Only a
    // picture on the small strip hides it.
    title.setActive(!(c.picture && strip));
    if (!c.link.empty()) {
        GameObject& open = child(p, "Open");
        face(open, "Open", Color(0.96f, 0.56f, 0.14f, 1));
        auto& ort = *open.getComponent<RectTransform>();
        const bool full = kind == AdKind::Interstitial || kind == AdKind::Rewarded;
        ort.anchorMin = ort.anchorMax = full ? Vector2{0.5f, 0} : Vector2{0.5f, 0.5f};
        ort.anchoredPosition = full ? Vector2{0, 100} : Vector2{0, -60};
        ort.sizeDelta = full ? Vector2{260, 64} : Vector2{200, 50};
        Button* b = open.getComponent<Button>();
        if (!b) {
            b = &open.addComponent<Button>();
            // The listener is added once per panel and looks the link up at the click, so a reused
            // button opens the link stored last. A captured link would stay that of the first ad.
            b->addListener([this, kind] {
                auto it2 = linkShown_.find(kind);
                if (it2 != linkShown_.end()) LinkOpener::open(it2->second);
            });
        }
        linkShown_[kind] = c.link;
    }
    if (kind == AdKind::Interstitial || kind == AdKind::Rewarded) {
        GameObject& x = child(p, "Close");
        auto& xrt = *x.getComponent<RectTransform>();
        xrt.anchorMin = xrt.anchorMax = {1, 1};
        xrt.anchoredPosition = {-60, -40};
        xrt.sizeDelta = {100, 50};
        face(x, "Close", Color(0.88f, 0.89f, 0.92f, 1));
        // Without this check each showing of a reused panel would add another button and listener.
        if (!x.getComponent<Button>()) {
            auto& b = x.addComponent<Button>();
            b.cancel = true; // Esc closes the ad
            // Closing by this button counts as seen through.
            b.addListener([this, kind] { close(kind, true); });
        }
    }
    p.setActive(true);
    return true;
}

// The callback is moved out and erased before it runs, so it runs once per showing, and a show
// called from inside it can store a new one that is not lost.
void HouseAdSource::close(AdKind kind, bool completed) {
    if (GameObject* p = panel(name_, kind)) p->setActive(false);
    auto it = closed_.find(kind);
    if (it == closed_.end()) return;
    Closed cb = std::move(it->second);
    closed_.erase(it);
    if (cb) cb(completed);
}

// Reports nothing, and keeps both the loaded creative and the stored callback, so a hidden banner
// can be shown again without another load.
void HouseAdSource::hide(AdKind kind) {
    if (GameObject* p = panel(name_, kind)) p->setActive(false);
}

} // namespace engine
