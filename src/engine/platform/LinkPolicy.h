#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Which links may be handed to the system opener. The opener passes a link on to whatever
// handles its scheme, so only web addresses are let through, and only in a form no handler
// can read as an option or split into two arguments.
class LinkPolicy {
public:
    static constexpr std::size_t kMaxLength = 2048;

    // Empty when the link may be opened; otherwise why not, in words for the log.
    // Accepted: http or https (any case), "//", a host, an optional port 1..65535, then any
    // path, query and fragment. Every character must be printable ASCII other than space and
    // backslash (anything else has to be percent-escaped). Refused besides: a leading '-',
    // user information before the host ("https://a@b"), a host starting with '-' or '.'.
    static std::string refusal(std::string_view link);

    // Percent-escapes everything but letters, digits and "-._~", so the text stays inside
    // one path segment or query value. A text of dots only ("." or "..") is escaped too, as
    // it would otherwise step up the path.
    static std::string escapeComponent(std::string_view text);
};

} // namespace engine
