#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace support {

// A stand-in for a component the code under test reaches by type name and operation name.
// Each listed operation records "name arg arg ..." in calls, then runs onCall when set (to
// act as the real one would, or to throw). A subclass gives the type name:
//   struct AdsCallingManager : support::OperationRecorder {
//       DERBY_COMPONENT(AdsCallingManager)
//   public:
//       AdsCallingManager() : OperationRecorder({"ShowBigBanner", "LevelStart"}) {}
//   };
class OperationRecorder : public engine::Component {
public:
    explicit OperationRecorder(std::initializer_list<const char*> operations);

    // How many recorded calls read exactly so.
    int count(const std::string& line) const;

    std::vector<std::string> calls;
    std::function<void(const std::string& operation, const engine::Args& args)> onCall;
};

} // namespace support
