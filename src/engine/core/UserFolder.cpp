/*
 * Picks a user's base folder from the environment, with the password entry of the real user id as
 * the last source for the home folder.
 */
#include "engine/core/UserFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace engine {

std::string userFolder(const char* xdgVariable, const char* underHome) {
    if (const char* xdg = std::getenv(xdgVariable); xdg && xdg[0] == '/') return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0]) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0]) {
        home = pw->pw_dir;
    }
    if (home.empty()) return {};
    // Both "/home/u" and "/home/u/" join to the same path.
    if (home.back() != '/') home += '/';
    return home + underHome;
}

} // namespace engine
