// A sound started to loop keeps playing past its end; one started once stops there. SDL's dummy
// audio driver mixes in real time (one buffer every ~23 ms), and the kit has no way to step the
// mixer, so these tests use a tone of a few milliseconds and wait for its end by polling with a
// generous bound: each wait takes a buffer or two, and only a stalled mixer reaches the bound.
#include <SDL.h>

#include "tests/kit/kit_test_support.h"

namespace {

using kit_test::KitTest;

constexpr int RATE = 22050;
constexpr int TONE_SAMPLES = 110;  // 5 ms, far less than one mixer buffer
constexpr Uint32 GIVE_UP_MS = 10000;

class KitSoundLoopTest : public KitTest {
   protected:
    int LoadShortTone(const char* name) {
        kit_test::WriteWav(PathOf(name), RATE, TONE_SAMPLES);
        return ReadSoundFile(name, 3, -1);
    }

    // Waits until no voice of the handle plays; false when it still plays at the bound.
    static bool WaitUntilSilent(int sound) {
        const Uint32 start = SDL_GetTicks();
        while (IsSoundPlaying(sound) != 0) {
            if (SDL_GetTicks() - start > GIVE_UP_MS) return false;
            SDL_Delay(1);
        }
        return true;
    }
};

TEST_F(KitSoundLoopTest, OneShotStopsAtItsEndWhileALoopStartedWithItPlaysOn) {
    const int once = LoadShortTone("once.wav");
    const int looped = LoadShortTone("looped.wav");
    ASSERT_GE(once, 0);
    ASSERT_GE(looped, 0);
    ASSERT_EQ(StartSound(looped, PLAY_LOOP, 1), 0);
    ASSERT_EQ(StartSound(once, PLAY_BACKGROUND, 1), 0);

    // The mixer has gone past the end of the tone: the loop has wrapped round at least once.
    ASSERT_TRUE(WaitUntilSilent(once));
    EXPECT_EQ(KitSeamVoicesPlaying(looped), 1);

    // A second one-shot run later, and the loop still plays on.
    ASSERT_EQ(StartSound(once, PLAY_BACKGROUND, 1), 0);
    ASSERT_TRUE(WaitUntilSilent(once));
    EXPECT_EQ(KitSeamVoicesPlaying(looped), 1);
    EXPECT_EQ(KitSeamStartCount(looped), 1);
    EXPECT_EQ(KitSeamStartCount(once), 2);

    // Only halting ends a loop.
    EXPECT_EQ(HaltSound(looped), 0);
    EXPECT_EQ(IsSoundPlaying(looped), 0);
}

TEST_F(KitSoundLoopTest, EveryOneShotVoiceEndsAndEveryLoopingVoiceLasts) {
    const int sound = LoadShortTone("tone.wav");
    ASSERT_GE(sound, 0);
    // Three plays at once, one on each voice: all end by themselves. (How many still play just
    // after the starts depends on the mixer's thread, which may already have finished them.)
    for (int i = 0; i < 3; ++i) ASSERT_EQ(StartSound(sound, PLAY_BACKGROUND, 1), 0);
    ASSERT_TRUE(WaitUntilSilent(sound));
    EXPECT_EQ(KitSeamStartCount(sound), 3);

    // The same voices looping: all three still play after a one-shot of the same length ends.
    const int marker = LoadShortTone("marker.wav");
    for (int i = 0; i < 3; ++i) ASSERT_EQ(StartSound(sound, PLAY_LOOP, 1), 0);
    ASSERT_EQ(StartSound(marker, PLAY_BACKGROUND, 1), 0);
    ASSERT_TRUE(WaitUntilSilent(marker));
    EXPECT_EQ(KitSeamVoicesPlaying(sound), 3);

    // A one-shot start on a voice that loops replaces the loop there, and that voice then ends.
    ASSERT_EQ(StartSound(sound, PLAY_BACKGROUND, 1), 0);
    ASSERT_EQ(StartSound(marker, PLAY_BACKGROUND, 1), 0);
    ASSERT_TRUE(WaitUntilSilent(marker));
    const Uint32 start = SDL_GetTicks();
    while (KitSeamVoicesPlaying(sound) != 2 && SDL_GetTicks() - start < GIVE_UP_MS) SDL_Delay(1);
    EXPECT_EQ(KitSeamVoicesPlaying(sound), 2);
    HaltSound(sound);
    EXPECT_EQ(IsSoundPlaying(sound), 0);
}

}  // namespace
