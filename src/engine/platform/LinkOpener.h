#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/LinkBackend.h"

namespace engine {

// Opens web links for the game (store pages and the like). Every link is checked by
// LinkPolicy first; a refused link is logged with the reason ("Link refused: ...") and goes
// no further. Until a backend is set the links are recorded, not opened, so headless runs
// and tests never start a browser. Main thread only.
class LinkOpener {
public:
    // nullptr goes back to recording.
    static void use(std::unique_ptr<LinkBackend> backend);
    static LinkBackend& backend();

    // True when the link passed the check and the backend took it.
    static bool open(const std::string& link);

    // Every link that passed the check and was handed to the backend, in order, since the
    // last clear (scripts check these).
    static const std::vector<std::string>& handedOn();
    static void clearHistory();
};

} // namespace engine
