#include "support/ContentCopy.h"

#include <fstream>

#include "content/JsonReader.h"

namespace support {

ContentCopy::ContentCopy() { std::filesystem::copy(DERBY_DATA_DIR, dir_, std::filesystem::copy_options::recursive); }

nlohmann::json ContentCopy::read(const std::string& file) const { return JsonReader::parseFile(path(file)); }

void ContentCopy::write(const std::string& file, const std::string& text) const { std::ofstream(path(file)) << text; }

void ContentCopy::edit(const std::string& file, const std::function<void(nlohmann::json&)>& change) const {
    nlohmann::json j = read(file);
    change(j);
    write(file, j.dump());
}

} // namespace support
