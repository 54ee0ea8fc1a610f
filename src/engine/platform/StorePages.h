#pragma once
#include <string>

namespace engine {

// The application's page in the store (rate-us) and the maker's page of other games, opened
// through LinkOpener. Both addresses are settings; the store link is a form with "{id}"
// where the application's identifier goes, escaped so it stays one piece of the path or
// query whatever it holds.
class StorePages {
public:
    static constexpr const char* kIdPlaceholder = "{id}";

    // Empty when `form` is a usable store link form; otherwise why not. It must hold "{id}"
    // exactly once, after the host, and be a link LinkPolicy accepts with an identifier put in.
    static std::string formRefusal(const std::string& form);

    static void configure(const std::string& storeLinkForm, const std::string& moreGamesLink);
    static std::string storePageLink(const std::string& id);
    static const std::string& moreGamesLink();

    static bool openStorePage(const std::string& id);
    static bool openMoreGames();
};

} // namespace engine
