/*
 * Schedules removal of its own object whenever it is enabled.
 */
#include "game/arena/destroyparticles.h"

#include "engine/core/Engine.h"

void destroyparticles::onEnable() { engine::destroy(gameObject(), kLifeSeconds); }
