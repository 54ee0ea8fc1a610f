#pragma once
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

// The headless backend: plays nothing, keeps every play request so tests and scripts can
// read what would have been heard. Nobody pulls its mix, so voices are only set up when
// someone asks the system for its mixer.
class SilentBackend : public AudioBackend {
public:
    void played(const PlayRecord& record) override { plays_.push_back(record); }
    bool discardsOutput() const override { return true; }
    const std::vector<PlayRecord>& plays() const { return plays_; }
    void clearRecords() { plays_.clear(); }

private:
    std::vector<PlayRecord> plays_;
};

} // namespace engine
