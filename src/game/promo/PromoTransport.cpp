/*
 * Hands a download to the replacement fetch if one is set, otherwise to the HTTP client. The
 * replacement is looked up on each get, so use() affects later requests and not those already
 * sent.
 */
#include "game/promo/PromoTransport.h"

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"

namespace {
// A local static is built on first call, so it is ready even during static initialisation.
PromoTransport::Fetch& current() {
    static PromoTransport::Fetch f;
    return f;
}
bool noted = false;
} // namespace

void PromoTransport::noteNothingToShow() {
    if (noted) return;
    noted = true;
    engine::Log::info("Cross-promotion: no feed reachable and none cached; nothing shown");
}
void PromoTransport::resetNote() { noted = false; }

void PromoTransport::use(Fetch fetch) { current() = std::move(fetch); }

void PromoTransport::get(const std::string& url, size_t maxBytes, Done done) {
    if (current()) {
        current()(url, maxBytes, std::move(done));
        return;
    }
    engine::HttpRequest req;
    req.url = url;
    req.maxBytes = maxBytes;
    engine::HttpClient::send(std::move(req), [done = std::move(done)](const engine::HttpResponse& r) {
        // A 404 page counts as a failure, and its body is dropped so that it can't be taken for a
        // feed.
        bool ok = r.ok && r.status >= 200 && r.status < 300;
        done(ok, ok ? r.body : std::string());
    });
}
