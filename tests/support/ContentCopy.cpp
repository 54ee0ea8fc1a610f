/*
 * Gives a test its own copy of the content folder, lets it alter files there, and checks that
 * loading the result fails with a fitting message.
 */
#include "support/ContentCopy.h"

#include <gtest/gtest.h>

#include <fstream>

#include "content/ContentLibrary.h"
#include "content/JsonReader.h"

namespace support {

ContentCopy::ContentCopy() { std::filesystem::copy(DERBY_DATA_DIR, dir_, std::filesystem::copy_options::recursive); }

nlohmann::json ContentCopy::read(const std::string& file) const { return JsonReader::parseFile(path(file)); }

// The temporary stream closes at the end of the statement, so a later read or load sees the full
// text.
void ContentCopy::write(const std::string& file, const std::string& text) const { std::ofstream(path(file)) << text; }

void ContentCopy::edit(const std::string& file, const std::function<void(nlohmann::json&)>& change) const {
    nlohmann::json j = read(file);
    change(j);
    write(file, j.dump());
}

void ContentCopy::expectRefused(const std::string& file, const std::string& needle) const {
    std::string error;
    EXPECT_FALSE(ContentLibrary::load(dir(), &error)) << "accepted";
    // rfind from position 0 matches only at the start.
    EXPECT_EQ(error.rfind(path(file), 0), 0u) << error;
    EXPECT_NE(error.find(needle), std::string::npos) << error;
}

} // namespace support
