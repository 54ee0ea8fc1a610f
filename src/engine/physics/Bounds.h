#pragma once
// Shared with the render layer; lives in the core.
#include "engine/core/Bounds.h"
