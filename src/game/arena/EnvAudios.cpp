/*
 * Switches a whole list of audio sources on or off, through two calls exposed by name; a reference
 * that no longer resolves is skipped.
 */
#include "game/arena/EnvAudios.h"

#include "engine/audio/AudioSource.h"

EnvAudios::EnvAudios() {
    expose("EnablaAudios", [this](const engine::Args&) { EnablaAudios(); });
    expose("DisablaAudios", [this](const engine::Args&) { DisablaAudios(); });
}

void EnvAudios::EnablaAudios() {
    for (auto& a : allAudios)
        if (engine::AudioSource* s = a.get()) s->setEnabled(true);
}

void EnvAudios::DisablaAudios() {
    for (auto& a : allAudios)
        if (engine::AudioSource* s = a.get()) s->setEnabled(false);
}
