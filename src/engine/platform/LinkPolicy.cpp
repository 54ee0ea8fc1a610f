/*
 * Decides whether a link may be opened by taking it apart from left to right: characters, scheme,
 * authority, host, then port. The first rule broken ends the check and its reason is returned; an
 * empty reason means accepted. The parts are views into the caller's text, so nothing is copied
 * until a reason is built. escapeComponent() is the counterpart for building links, turning
 * arbitrary text into characters that refusal() accepts.
 */
#include "engine/platform/LinkPolicy.h"

#include <cctype>

namespace engine {

namespace {

// Only a is lowered, so b must be given in lower case.
bool lowerEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

bool isHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

std::string portRefusal(std::string_view port) {
    // At most five digits keeps the value within long. Leading zeros count towards the five:
    // "00080" passes as 80, "000080" is refused.
    if (port.empty() || port.size() > 5) return "the port is not a number from 1 to 65535";
    long value = 0;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return "the port is not a number from 1 to 65535";
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return "the port is not a number from 1 to 65535";
    return {};
}

} // namespace

std::string LinkPolicy::refusal(std::string_view link) {
    if (link.empty()) return "the link is empty";
    if (link.size() > kMaxLength) return "the link is longer than " + std::to_string(kMaxLength) + " characters";
    for (char c : link) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return "the link holds a control character";
        if (u == ' ') return "the link holds a space";
        if (u >= 0x80) return "the link holds a character outside ASCII (it must be percent-escaped)";
        if (c == '\\') return "the link holds a backslash";
    }
    if (link.front() == '-') return "the link starts with '-'";

    // The first colon ends the scheme, so "localhost:8080" is refused for the scheme "localhost".
    const std::size_t colon = link.find(':');
    if (colon == std::string_view::npos) return "the link has no scheme";
    const std::string_view scheme = link.substr(0, colon);
    if (!lowerEquals(scheme, "http") && !lowerEquals(scheme, "https")) return "the scheme is not http or https";
    if (link.substr(colon + 1, 2) != "//") return "the link has no \"//\" after the scheme";

    const std::size_t start = colon + 3;
    const std::size_t end = link.find_first_of("/?#", start);
    const std::string_view authority = link.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Only the authority is searched, so an '@' in the path or query is accepted.
    if (authority.find('@') != std::string_view::npos) return "the link has user information before the host";

    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    // A bracketed address holds colons of its own, so the port is looked for only after the ']':
    // "[::1]:80" gives the host "::1" and the port "80".
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return "the host's '[' is not closed";
        const std::string_view inner = host.substr(1, close - 1);
        if (inner.empty()) return "the link has no host";
        for (char c : inner)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return "the host holds a character not allowed in an address";
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return "the host holds a character not allowed in an address";
            port = rest.substr(1);
            hasPort = true;
        }
        host = inner;
    } else {
        const std::size_t portColon = host.find(':');
        // The split is at the first colon, so "a:1:2" yields the port "1:2", which portRefusal()
        // turns down.
        if (portColon != std::string_view::npos) {
            port = host.substr(portColon + 1);
            host = host.substr(0, portColon);
            hasPort = true;
        }
        if (host.empty()) return "the link has no host";
        for (char c : host)
            if (!isHostChar(c)) return "the host holds a character not allowed in a host name";
        if (host.front() == '-' || host.front() == '.') return "the host starts with '-' or '.'";
    }
    // hasPort tells "a:" from "a": the first has an empty port and is refused, the second has none
    // and passes.
    if (hasPort) {
        std::string why = portRefusal(port);
        if (!why.empty()) return why;
    }
    return {};
}

std::string LinkPolicy::escapeComponent(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    // Text of dots alone has them escaped, so ".." becomes "%2E%2E" while "a.b" is left as it is.
    const bool dotsOnly = !text.empty() && text.find_first_not_of('.') == std::string_view::npos;
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = std::isalnum(u) || c == '-' || c == '_' || c == '~' || (c == '.' && !dotsOnly);
        // isalnum() follows the locale and may accept bytes from 0x80 up; the second test escapes
        // them regardless.
        if (plain && u < 0x80) {
            out += c;
        } else {
            out += '%';
            // The high half of the byte comes first: '/' is 0x2F and becomes "%2F".
            out += hex[u >> 4];
            out += hex[u & 0xf];
        }
    }
    return out;
}

} // namespace engine
