#pragma once
#include <string>

namespace engine {

// The ads journal: one JSON line per request and result (time, moment, source, kind,
// result), appended to a file in the data folder. Without a file nothing is written.
class AdLog {
public:
    static void openFile(const std::string& path);
    static void close();
    static const std::string& path();
    static void write(const std::string& moment, const std::string& source, const std::string& kind,
                      const std::string& result);
};

} // namespace engine
