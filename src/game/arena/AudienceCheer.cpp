#include "game/arena/AudienceCheer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/SpriteRenderer.h"

void AudienceCheer::start() {
    spriteRenderer = getComponent<engine::SpriteRenderer>();
    // An empty flip-book would start over at once without ever waiting: the frame would never end.
    if (spriteArray.empty() || !spriteRenderer) {
        engine::Log::warning("AudienceCheer on \"" + gameObject().name() +
                             "\": no sprites or no sprite renderer; the cheer does not play");
        return;
    }
    startRoutine(cheer());
}

engine::Routine AudienceCheer::cheer() {
    for (;;) {
        for (size_t i = 0; i < spriteArray.size(); ++i) {
            if (engine::SpriteRenderer* r = spriteRenderer.get()) r->sprite = spriteArray[i];
            co_await engine::waitSeconds(kFrameSeconds);
        }
    }
}
