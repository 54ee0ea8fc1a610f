/*
 * Loads libcurl at run time and fills a table of function pointers from it, so the program can
 * start without the library. The first call to get does the work under call_once; later calls
 * return the same table, or null with the same reason, and a failed load is not tried again.
 */
#include "engine/net/internal/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace engine {

namespace {

struct Loaded {
    CurlLibrary* lib = nullptr;
    std::string why;
};

template <typename F>
bool find(void* handle, const char* name, F& into, std::string& why) {
    into = reinterpret_cast<F>(dlsym(handle, name));
    // Only the first missing name is kept, as later failures find why already filled.
    if (!into && why.empty()) why = std::string("libcurl has no ") + name;
    return into != nullptr;
}

} // namespace

const CurlLibrary* CurlLibrary::get(std::string* why) {
    static Loaded loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        // The OpenSSL build first (the one the headers come with), then Debian's GnuTLS one.
        void* h = nullptr;
        // RTLD_NOW makes unresolved symbols fail here, not at a later call; RTLD_LOCAL keeps
        // curl's symbols out of the lookup for other libraries.
        for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4"})
            if ((h = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
        if (!h) {
            // dlerror describes the latest failure, so the reason concerns the second name tried.
            const char* e = dlerror();
            loaded.why = std::string("libcurl could not be loaded: ") + (e ? e : "not found");
            return;
        }
        auto* lib = new CurlLibrary; // for the process's life, as the library stays open
        std::string& w = loaded.why;
        // The single & does not short-circuit, so every lookup runs.
        bool ok = find(h, "curl_easy_init", lib->easy_init, w) & find(h, "curl_easy_setopt", lib->easy_setopt, w) &
                  find(h, "curl_easy_getinfo", lib->easy_getinfo, w) & find(h, "curl_easy_cleanup", lib->easy_cleanup, w) &
                  find(h, "curl_easy_strerror", lib->easy_strerror, w) & find(h, "curl_slist_append", lib->slist_append, w) &
                  find(h, "curl_slist_free_all", lib->slist_free_all, w) & find(h, "curl_multi_init", lib->multi_init, w) &
                  find(h, "curl_multi_add_handle", lib->multi_add_handle, w) &
                  find(h, "curl_multi_remove_handle", lib->multi_remove_handle, w) &
                  find(h, "curl_multi_perform", lib->multi_perform, w) & find(h, "curl_multi_info_read", lib->multi_info_read, w) &
                  find(h, "curl_multi_poll", lib->multi_poll, w) & find(h, "curl_multi_wakeup", lib->multi_wakeup, w) &
                  find(h, "curl_multi_cleanup", lib->multi_cleanup, w);
        CURLcode (*globalInit)(long) = nullptr;
        ok = find(h, "curl_global_init", globalInit, w) && ok;
        // Runs only when all functions were found, and before the table is handed out, since curl
        // wants its global setup done before other use.
        if (ok && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            w = "libcurl did not start (curl_global_init failed)";
            ok = false;
        }
        if (!ok) {
            delete lib;
            return;
        }
        loaded.lib = lib;
    });
    // call_once has finished by now, in whichever thread ran it, so loaded can be read without a
    // lock.
    if (!loaded.lib && why) *why = loaded.why;
    return loaded.lib;
}

} // namespace engine
