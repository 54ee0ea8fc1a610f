/*
 * Holds the two configured links and turns them into calls to LinkOpener, whose policy check
 * applies to both. The store link is built anew on each call by putting the escaped identifier
 * into the form, so a later configure() takes effect at once.
 */
#include "engine/platform/StorePages.h"

#include "engine/platform/LinkOpener.h"
#include "engine/platform/LinkPolicy.h"

namespace engine {

namespace {

std::string& form() {
    static std::string f;
    return f;
}

std::string& moreGames() {
    static std::string m;
    return m;
}

} // namespace

std::string StorePages::formRefusal(const std::string& f) {
    const std::size_t at = f.find(kIdPlaceholder);
    if (at == std::string::npos) return std::string("it has no ") + kIdPlaceholder;
    if (f.find(kIdPlaceholder, at + 1) != std::string::npos) return std::string("it has ") + kIdPlaceholder + " more than once";
    // The identifier must not be able to pick the host.
    const std::size_t scheme = f.find("://");
    const std::size_t pathStart = scheme == std::string::npos ? std::string::npos : f.find_first_of("/?#", scheme + 3);
    if (pathStart == std::string::npos || at < pathStart) return std::string(kIdPlaceholder) + " must come after the host";
    // The policy judges the form as a finished link, with a plain sample in place of the
    // placeholder.
    std::string sample = f;
    sample.replace(at, std::string(kIdPlaceholder).size(), "id");
    return LinkPolicy::refusal(sample);
}

void StorePages::configure(const std::string& storeLinkForm, const std::string& moreGamesLink) {
    form() = storeLinkForm;
    moreGames() = moreGamesLink;
}

std::string StorePages::storePageLink(const std::string& id) {
    std::string link = form();
    const std::size_t at = link.find(kIdPlaceholder);
    // A form without the placeholder is used unchanged, and id is then ignored.
    if (at == std::string::npos) return link;
    link.replace(at, std::string(kIdPlaceholder).size(), LinkPolicy::escapeComponent(id));
    return link;
}

const std::string& StorePages::moreGamesLink() { return moreGames(); }

bool StorePages::openStorePage(const std::string& id) { return LinkOpener::open(storePageLink(id)); }

bool StorePages::openMoreGames() { return LinkOpener::open(moreGames()); }

} // namespace engine
