/*
 * Hashes each setting in a fixed order; a new field must be added here too, or changing it would
 * keep the old key.
 */
#include "engine/nav/NavMeshSettings.h"

#include "engine/nav/NavHash.h"

namespace engine {

uint64_t NavMeshSettings::hash() const {
    NavHash h;
    for (float f : {cellSize, cellHeight, agentRadius, agentHeight, agentMaxClimb, agentMaxSlope, regionMinSize,
                    regionMergeSize, edgeMaxLength, edgeMaxError, detailSampleDistance, detailSampleMaxError})
        h.addFloat(f);
    h.addInt(vertsPerPoly);
    return h.value();
}

} // namespace engine
