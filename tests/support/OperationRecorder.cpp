/*
 * Exposes named operations that write each call down as a line of text.
 */
#include "support/OperationRecorder.h"

#include <algorithm>

namespace support {

OperationRecorder::OperationRecorder(std::initializer_list<const char*> operations) {
    for (const char* op : operations) {
        std::string name = op;
        expose(name, [this, name](const engine::Args& args) {
            std::string line = name;
            for (const engine::Value& v : args) line += " " + v.asString();
            // Recorded before onCall runs, so a call still counts when onCall throws. An operation
            // without arguments is recorded as its bare name.
            calls.push_back(line);
            if (onCall) onCall(name, args);
        });
    }
}

int OperationRecorder::count(const std::string& line) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), line));
}

} // namespace support
