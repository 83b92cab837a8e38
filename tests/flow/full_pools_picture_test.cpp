// The busiest picture the pools allow, drawn on the real kit with the shipped data set: the kit's
// own copies and adds into the target must show it exactly as SDL's blits and the scratch
// texture do.
#include <cmath>
#include <vector>

#include "actors/effects.h"
#include "actors/kinds.h"
#include "actors/spawn.h"
#include "kit/blit.h"
#include "kit/kit_internal.h"
#include "tests/flow/scene_driver.h"

namespace {

class FullPoolsPictureTest : public SceneTest {
   protected:
    void TearDown() override {
        KitSetOwnCopies(true);
        KitSetDirectAdd(true);
        SceneTest::TearDown();
    }

    // Every pool full: big cannons, bullets and turned needles all over the screen, with glows,
    // puffs and debris.
    static void FillPools() {
        ResetActorPools();
        for (int i = 0; i < ACTOR_POOL_CAPACITY; ++i) {
            const double x = 8.0 + (i * 37) % 304;
            const double y = 8.0 + (i * 53) % 224;
            const double angle = i * 0.0123;
            const int kinds[] = {HOSTILE_BIG_CANNON, HOSTILE_BULLET, HOSTILE_NEEDLE};
            Actor* o = SpawnObject(x, y, TYPE_HOSTILE, kinds[i % 3]);
            ASSERT_NE(o, nullptr);
            o->angle = i * 0.1;
            SpawnGlow(x, y, 0.0, angle, 64.0);
            SpawnPuff(x, y, angle, 3.0);
            SpawnDebris(x, y, angle, 4.0, i);
        }
    }

    static std::vector<uint32_t> Drawn() {
        ClearDrawTarget();
        DrawScene();
        std::vector<uint32_t> pixels(320 * 240);
        EXPECT_TRUE(KitSeamReadBackBuffer(pixels.data(), 320, 240));
        return pixels;
    }
};

TEST_F(FullPoolsPictureTest, TheKitsOwnDrawsShowWhatSdlShows) {
    EnterPlay(0);
    FillPools();
    ASSERT_EQ(objectPool.liveCount, ACTOR_POOL_CAPACITY);
    ASSERT_EQ(glowPool.liveCount, ACTOR_POOL_CAPACITY);
    // Glows drawn as a moment later, faded and shrunk.
    glowPool.ForEach([](Actor* g) { g->animCounter = 3; });
    const std::vector<uint32_t> own = Drawn();
    KitSetOwnCopies(false);
    KitSetDirectAdd(false);
    const std::vector<uint32_t> sdl = Drawn();
    EXPECT_EQ(own, sdl);
    // The objects do show: the picture is not the stage's alone.
    ResetActorPools();
    EXPECT_NE(Drawn(), sdl);
}

}  // namespace
