/*
 * Keeps one file path for the whole process and appends a line of JSON to it on each write. While
 * the path is empty, writes return without effect.
 */
#include "engine/ads/AdLog.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

namespace engine {

namespace {
std::string g_path;

std::string nowUtc() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    // The formatted time has whole seconds only, so the milliseconds come from the same clock
    // reading: a count of 5042 gives 42, printed as 042.
    const long ms = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03ldZ", buf, ms);
    return out;
}
} // namespace

void AdLog::openFile(const std::string& path) { g_path = path; }
void AdLog::close() { g_path.clear(); }
const std::string& AdLog::path() { return g_path; }

void AdLog::write(const std::string& moment, const std::string& source, const std::string& kind,
                  const std::string& result) {
    if (g_path.empty()) return;
    // The ordered variant keeps the keys as written here; the plain json type would sort them by
    // name.
    const nlohmann::ordered_json line = {{"time", nowUtc()}, {"moment", moment}, {"source", source}, {"kind", kind}, {"result", result}};
    std::ofstream out(g_path, std::ios::app);
    // dump without an indent escapes line breaks inside strings, so one record stays one line.
    out << line.dump() << '\n';
}

} // namespace engine
