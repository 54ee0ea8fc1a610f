/*
 * Parses text without exceptions and copies the requested string fields into a map emptied
 * beforehand.
 */
#include "engine/core/JsonText.h"

#include <nlohmann/json.hpp>

namespace engine {

bool readJsonStringFields(const std::string& text, const std::vector<std::string>& keys,
                          std::map<std::string, std::string>& out) {
    out.clear();
    auto j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return false;
    for (const auto& k : keys) {
        auto it = j.find(k);
        // Missing keys and non-string values are left out, and the result is still true.
        if (it != j.end() && it->is_string()) out[k] = it->get<std::string>();
    }
    return true;
}

} // namespace engine
