// Every arena's audience as its data builds it: stands whose crowd rows share the material the
// beat turns, fans that cheer and face the camera, banners that scroll, signs that spin, an
// ambient group that plays, and crowd frames that really differ from one another.
#include <gtest/gtest.h>

#include "content/ArenaData.h"
#include "content/AudienceBuilder.h"
#include "content/CrowdPictures.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/QualitySettings.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "game/arena/AudienceCheer.h"
#include "game/arena/AudienceController.h"
#include "game/arena/EnvAudios.h"
#include "game/utilities/LookTowards.h"
#include "game/utilities/Rotate.h"
#include "game/utilities/UvScroll.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

class AudienceSceneTest : public support::GameSceneTest {
protected:
    // The scene changes quality settings that live outside the Runtime (the test below reads a
    // target frame rate of 600), so they are put back here, before the base fixture's own
    // tear-down, and the next test starts from the defaults.
    void TearDown() override {
        QualitySettings::reset();
        GameSceneTest::TearDown();
    }
};

template <class T>
size_t count(Runtime& rt) {
    return rt.findObjectsOfType<T>().size();
}

TEST_F(AudienceSceneTest, EveryArenaHasALivingAudience) {
    for (int i = 0; i < ArenaData::Count; ++i) {
        SCOPED_TRACE("arena " + std::to_string(i));
        const ArenaData& arena = ArenaData::loadIndex(i);
        const AudienceData& a = arena.audience;
        ASSERT_FALSE(a.stands.empty());
        // Made inside the loop, so the component counts below see one arena's objects and nothing
        // left from the arena before.
        Runtime rt;
        GameObject* built = nullptr;
        rt.build([&] { built = &AudienceBuilder::build(a, GameObject::create("Arena").transform()); });
        GameObject& root = *built;
        auto* beat = root.getComponent<AudienceController>();
        ASSERT_NE(beat, nullptr);
        ASSERT_EQ(beat->mAudienceTextures.size(), static_cast<size_t>(a.crowdFrames));
        size_t crowdRows = 0;
        // A renderer with no shared material is skipped; one with a different shared material than
        // the beat's fails. The count must then match the rows of the stands added together, so
        // each row needs its own renderer.
        for (MeshRenderer* r : rt.findObjectsOfType<MeshRenderer>())
            if (r->sharedMaterial) {
                EXPECT_EQ(r->sharedMaterial, beat->mAudienceMaterial) << "one material turns every stand";
                ++crowdRows;
            }
        size_t rows = 0;
        for (const auto& s : a.stands) rows += static_cast<size_t>(s.rows);
        EXPECT_EQ(crowdRows, rows);
        // Tests the stand's x and z position alone, not its width or depth.
        for (const auto& s : a.stands) EXPECT_FALSE(arena.inside(s.position[0], s.position[1]));
        EXPECT_EQ(count<AudienceCheer>(rt), a.cheers.size());
        EXPECT_EQ(count<LookTowards>(rt), a.cheers.size()) << "each fan faces the camera";
        EXPECT_EQ(count<SpriteRenderer>(rt), a.cheers.size());
        EXPECT_EQ(count<UvScroll>(rt), a.banners.size());
        EXPECT_EQ(count<Rotate>(rt), a.signs.size());
        auto* group = root.transform().find("AmbientSounds")->gameObject().getComponent<EnvAudios>();
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->allAudios.size(), a.ambient.size());

        rt.runFrames(1);
        EXPECT_EQ(QualitySettings::targetFrameRate(), 600);
        for (auto& s : group->allAudios) {
            ASSERT_TRUE(s);
            EXPECT_TRUE(s->isPlaying());
            EXPECT_TRUE(s->loop);
        }
        // Only two instants are compared. With two crowd frames an even number of turns within the
        // 0.6 s would bring the first picture back and look like a still crowd, so a change to the
        // beat's tempo must keep this wait in mind.
        const auto first = beat->mAudienceMaterial->mainTexture;
        rt.advance(0.6);
        if (a.crowdFrames > 1) {
            EXPECT_NE(beat->mAudienceMaterial->mainTexture, first) << "the crowd moves";
        }
        group->DisablaAudios();
        for (auto& s : group->allAudios) EXPECT_FALSE(s->enabled());
    }
}

TEST_F(AudienceSceneTest, CrowdAndCheerFramesDifferFromOneAnother) {
    const std::vector<CrowdPictures::Rgb> palette = {{0.9f, 0.1f, 0.1f}, {0.1f, 0.2f, 0.9f}};
    for (int frames : {2, 3}) {
        SCOPED_TRACE(frames);
        // The modulo pairs the last frame with the first, so the wrap of the cycle is checked too:
        // three frames give the pairs 0-1, 1-2 and 2-0.
        for (int f = 0; f < frames; ++f) {
            auto a = CrowdPictures::crowd(palette, f, frames);
            auto b = CrowdPictures::crowd(palette, (f + 1) % frames, frames);
            // Four bytes a pixel, in the order red, green, blue, alpha.
            ASSERT_EQ(a->rgba.size(), static_cast<size_t>(a->width * a->height * 4));
            EXPECT_NE(a->rgba, b->rgba);
            EXPECT_EQ(a->rgba, CrowdPictures::crowd(palette, f, frames)->rgba) << "the same call paints the same";
        }
    }
    auto c0 = CrowdPictures::cheer(palette[0], 0, 4), c1 = CrowdPictures::cheer(palette[0], 1, 4);
    EXPECT_NE(c0->rgba, c1->rgba);
    // Byte 3 is the alpha of the first pixel, a corner the fan must not reach.
    EXPECT_EQ(c0->rgba[3], 0) << "clear around the fan, so the sprite cuts out";
}

} // namespace
