#pragma once
#include <map>
#include <string>
#include <vector>

namespace engine {

// Reads text fields of one JSON object from text that came from outside. Never throws:
// anything that is not a JSON object (a plain-text file, say) gives false.
bool readJsonStringFields(const std::string& text, const std::vector<std::string>& keys,
                          std::map<std::string, std::string>& out);

} // namespace engine
