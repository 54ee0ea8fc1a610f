#pragma once
#include <curl/curl.h>

#include <string>

namespace engine {

// libcurl, opened on the first download instead of linked: linking it loads some thirty
// libraries (TLS, Kerberos, LDAP, SSH...) at every start, headless runs that never download
// included, which was a fifth of their start-up. Only HttpClient calls through it.
class CurlLibrary {
public:
    // The library with its functions found and curl_global_init done; null when it could not
    // be opened, with the reason in *why.
    static const CurlLibrary* get(std::string* why = nullptr);

    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*) = nullptr;
    CURLMcode (*multi_wakeup)(CURLM*) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;

private:
    CurlLibrary() = default;
};

} // namespace engine
