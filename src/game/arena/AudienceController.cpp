#include "game/arena/AudienceController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"

void AudienceController::start() {
    currentAudienceIndex = 0;
    // Without frames the beat has nothing to show (and no count to wrap by): the crowd stays
    // as it was built.
    if (mAudienceTextures.empty() || !mAudienceMaterial) {
        engine::Log::warning("AudienceController on \"" + gameObject().name() +
                             "\": no crowd frames or no material; the crowd stays still");
        return;
    }
    startRoutine(beat());
}

engine::Routine AudienceController::beat() {
    for (;;) {
        currentAudienceIndex = (currentAudienceIndex + 1) % static_cast<int>(mAudienceTextures.size());
        mAudienceMaterial->setMainTexture(mAudienceTextures[static_cast<size_t>(currentAudienceIndex)]);
        co_await engine::waitSeconds(mAudienceWait);
    }
}
