#pragma once
#include <cstdint>

namespace engine {

// How Recast voxelises an arena. The defaults suit cars: wide, low, and unable to climb kerbs.
struct NavMeshSettings {
    float cellSize = 0.3f;             // m, horizontal voxel size
    float cellHeight = 0.2f;           // m, vertical voxel size
    float agentRadius = 1.2f;          // m: the walkable area keeps this far from walls and edges
    float agentHeight = 2.0f;          // m of clearance needed
    float agentMaxClimb = 0.4f;        // m of step that still connects
    float agentMaxSlope = 35.0f;       // degrees
    float regionMinSize = 8.0f;        // cells (side of a square); smaller islands are dropped
    float regionMergeSize = 20.0f;     // cells; smaller regions merge into neighbours
    float edgeMaxLength = 12.0f;       // m
    float edgeMaxError = 1.3f;         // cells
    int vertsPerPoly = 6;              // 3..6
    float detailSampleDistance = 6.0f; // cells; below 0.9 no height detail is sampled
    float detailSampleMaxError = 1.0f; // cell heights

    // Stable across runs, so the nav mesh cache key can be stored.
    uint64_t hash() const;
};

} // namespace engine
