/*
 * Publishes the reward rows as named numeric fields, with enums given as their integer values, so
 * a reader needs only the field names and not the row type.
 */
#include "game/match/LevelRewards.h"

#include <string>

namespace {
// More rows than any level carries; reads past the end give 0.
constexpr int kReadableRows = 8;
} // namespace

LevelRewards::LevelRewards() {
    exposeField("rewardAssignments.count", [this] { return engine::Value(static_cast<int>(rewardAssignments.size())); });
    for (int i = 0; i < kReadableRows; ++i) {
        const std::string p = "rewardAssignments[" + std::to_string(i) + "].";
        // Finds the row at each read, so rows filled in after construction are seen. With two
        // rows, index 2 and up give null here and the fields read 0.
        auto row = [this, i]() -> const RewardAssignment* {
            return i < static_cast<int>(rewardAssignments.size()) ? &rewardAssignments[static_cast<size_t>(i)] : nullptr;
        };
        exposeField(p + "levelNo", [row] { return engine::Value(row() ? row()->levelNo : 0); });
        exposeField(p + "modeType", [row] { return engine::Value(row() ? static_cast<int>(row()->modeType) : 0); });
        exposeField(p + "rewardType", [row] { return engine::Value(row() ? static_cast<int>(row()->rewardType) : 0); });
        exposeField(p + "itemsType", [row] { return engine::Value(row() ? static_cast<int>(row()->itemsType) : 0); });
        exposeField(p + "value", [row] { return engine::Value(row() ? row()->value : 0); });
    }
}
