// The sounds and music of the player's update on the real kit: the jump, the swing at its
// strike, the hidden trap, the death burst's blast and the death music.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/player.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "player_test_support.h"
#include "shell/assets.h"
#include "shell/sound_effects.h"
#include "tests/kit/kit_test_support.h"
#include "tests/support/case_names.h"

namespace {

// Loads one tone into every effect and music handle so that KitSeamStartCount can count each
// start, then begins stage 0 with the player standing.
class PlayerSoundTest : public kit_test::KitTest {
   protected:
    void SetUp() override {
        kit_test::KitTest::SetUp();
        ASSERT_TRUE(kit_test::LoadToneIntoEachHandle(PathOf("effect.wav"), soundEffects,
                                                     SOUND_EFFECT_SLOTS));
        ASSERT_TRUE(kit_test::LoadToneIntoEachHandle(PathOf("effect.wav"), musicHandles,
                                                     MUSIC_TRACK_COUNT));
        StartTestStage(0);
        SettleOnFloor();
    }
    // Returns the global handle tables to -1 so the handles loaded here do not carry over into
    // later tests.
    void TearDown() override {
        for (int& handle : soundEffects) handle = -1;
        for (int& handle : musicHandles) handle = -1;
        kit_test::KitTest::TearDown();
    }

    // Number of times the handle of this sound effect has been started.
    static int Starts(int effect) { return KitSeamStartCount(soundEffects[effect]); }
};

// X on the ground takes off with one jump sound; the empty frame releases X so that the next X is
// a fresh press, and that press in the air plays nothing.
TEST_F(PlayerSoundTest, JumpSoundOnTakeOffOnly) {
    PlayerFrame({KEY_X});
    EXPECT_EQ(Starts(SE_JUMP), 1);
    PlayerFrame();
    PlayerFrame({KEY_X});  // in the air, without the awakened sword
    EXPECT_EQ(Starts(SE_JUMP), 1);
}

struct SwingSoundCase {
    const char* name;
    int awakened;
    int soundFrame;  // frames after the press frame at which the swing sounds
    int length;      // frames of the whole swing, the press frame included
};

// Lets gtest print a failing case by its name and numbers.
void PrintTo(const SwingSoundCase& c, std::ostream* os) {
    *os << c.name << ": awakened " << c.awakened << ", sounds at frame " << c.soundFrame << " of "
        << c.length;
}

class SwingSoundTest : public PlayerSoundTest,
                       public ::testing::WithParamInterface<SwingSoundCase> {};

// Z is pressed only on frame 0: the plain sword sounds at frame 3 of 8 and the awakened one at
// frame 1 of 7, and the count staying 1 afterwards shows it sounds once per swing.
TEST_P(SwingSoundTest, SoundsOnceAtTheStrike) {
    const SwingSoundCase& c = GetParam();
    playerActor.awakened = c.awakened;
    for (int i = 0; i < c.length; ++i) {
        PlayerFrame(i == 0 ? std::vector<int>{KEY_Z} : std::vector<int>{});
        EXPECT_EQ(Starts(SE_SWING), i >= c.soundFrame ? 1 : 0) << "frame " << i;
    }
    EXPECT_EQ(playerActor.actionTimer, 0);
}

INSTANTIATE_TEST_SUITE_P(Swords, SwingSoundTest,
                         ::testing::Values(SwingSoundCase{"plain", 0, 3, 8},
                                           SwingSoundCase{"awakened", AWAKENED_VALUE, 1, 7}),
                         ByCaseName());

// Stage 5 is started twice in one test and the counts are never reset: walking right reveals a
// hidden trap, one trap sound and one kill sound; walking left hits a visible trap, which raises
// only the kill count, to 2.
TEST_F(PlayerSoundTest, HiddenTrapSoundsOnlyWhenRevealed) {
    StartTestStage(5);
    SettleOnFloor();
    for (int i = 0; i < 200 && playerActor.state == PLAYER_NORMAL; ++i) PlayerFrame({KEY_RIGHT});
    EXPECT_EQ(Starts(SE_TRAP), 1);
    EXPECT_EQ(Starts(SE_PLAYER_KILLED), 1);

    StartTestStage(5);
    SettleOnFloor();
    for (int i = 0; i < 10 && playerActor.state == PLAYER_NORMAL; ++i) PlayerFrame({KEY_LEFT});
    EXPECT_EQ(playerActor.state, PLAYER_HIT);
    EXPECT_EQ(Starts(SE_TRAP), 1);  // the visible trap kills in silence
    EXPECT_EQ(Starts(SE_PLAYER_KILLED), 2);
}

// The kill's frame counts as the hit step's first, so after HIT_FRAMES - 1 more frames nothing has
// played; the next frame starts the blast and the death music once, and five further frames start
// neither again.
TEST_F(PlayerSoundTest, DeathBurstBlastsAndLoopsTheDeathMusic) {
    KillPlayer();
    for (int i = 1; i < HIT_FRAMES; ++i) PlayerFrame();
    EXPECT_EQ(Starts(SE_BLAST), 0);
    EXPECT_EQ(KitSeamStartCount(musicHandles[MUSIC_DEATH]), 0);
    PlayerFrame();
    EXPECT_EQ(Starts(SE_BLAST), 1);
    EXPECT_EQ(KitSeamStartCount(musicHandles[MUSIC_DEATH]), 1);
    EXPECT_NE(IsSoundPlaying(musicHandles[MUSIC_DEATH]), 0);
    for (int i = 0; i < 5; ++i) PlayerFrame();
    EXPECT_EQ(Starts(SE_BLAST), 1);
    EXPECT_EQ(KitSeamStartCount(musicHandles[MUSIC_DEATH]), 1);
}

}  // namespace
