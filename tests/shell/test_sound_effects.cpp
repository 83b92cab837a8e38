// The sound-effect list: slot order of kept lines, comments, blanks, CR LF, cut long lines,
// silent slots, and three voices per effect.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/sound_effects.h"
#include "tests/support/headless_kit.h"

namespace {

class SoundEffects : public HeadlessKitTest {
   protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        KitSeamSetBaseDirectory(folder.path().c_str());
        folder.Write("snds/good.wav", WaveBytes());
        folder.Write("snds/other.wav", WaveBytes(4410));
    }
    void WriteList(const std::string& text) { folder.Write("snds/0sndcfg.txt", text); }
    ScratchFolder folder;
};

TEST_F(SoundEffects, SlotsFollowTheKeptLines) {
    struct {
        const char* name;
        std::string list;
        const char* loaded;  // per slot 0..3: L loaded, - silent
    } const cases[] = {
        {"comment and empty line skipped", "# effects\n\ngood.wav\n", "L---"},
        {"last line without newline", "good.wav\nother.wav", "LL--"},
        {"CR LF line ends", "# c\r\n\r\ngood.wav\r\nother.wav\r\n", "LL--"},
        {"leading blank kept, next line next slot", " good.wav\nother.wav\n", "-L--"},
        {"missing file keeps its slot", "none.wav\ngood.wav\n", "-L--"},
        {"comments anywhere", "good.wav\n#x\n#y\nother.wav\n", "LL--"},
    };
    for (const auto& c : cases) {
        WriteList(c.list);
        LoadSoundEffects();
        for (int slot = 0; slot < 4; slot++) {
            EXPECT_EQ(soundEffects[slot] != -1, c.loaded[slot] == 'L')
                << c.name << ", slot " << slot;
        }
    }
    WriteList(" good.wav\n");
    LoadSoundEffects();
    EXPECT_STREQ(soundEffectPaths[0], "snds\\ good.wav");
}

TEST_F(SoundEffects, MissingListLeavesEverySlotSilent) {
    LoadSoundEffects();
    for (int slot = 0; slot < SOUND_EFFECT_SLOTS; slot++) {
        EXPECT_EQ(soundEffects[slot], -1);
        PlaySoundEffect(slot);  // nothing to play, nothing breaks
    }
}

TEST_F(SoundEffects, LinesAfterTheNineteenthAreIgnored) {
    std::string list;
    for (int i = 0; i < SOUND_EFFECT_SLOTS; i++) list += "other.wav\n";
    list += "good.wav\n";
    WriteList(list);
    LoadSoundEffects();
    for (int slot = 0; slot < SOUND_EFFECT_SLOTS; slot++) {
        EXPECT_NE(soundEffects[slot], -1);
        EXPECT_STREQ(soundEffectPaths[slot], "snds\\other.wav");
    }
}

TEST_F(SoundEffects, OverlongLineArrivesInPiecesAndIsCutSafely) {
    WriteList(std::string(1500, 'a') + "\ngood.wav\n");
    LoadSoundEffects();
    EXPECT_EQ(soundEffects[0], -1);
    EXPECT_EQ(soundEffects[1], -1);
    EXPECT_NE(soundEffects[2], -1);
    EXPECT_EQ(strlen(soundEffectPaths[0]), static_cast<size_t>(SOUND_PATH_SIZE - 1));
    EXPECT_EQ(std::string(soundEffectPaths[1]), "snds\\" + std::string(1500 - 1023, 'a'));
}

TEST_F(SoundEffects, BinaryGarbageNeverBreaksTheReader) {
    std::string garbage;
    for (int i = 0; i < 5000; i++) garbage += static_cast<char>((i * 7919) & 0xFF);
    WriteList(garbage);
    LoadSoundEffects();
    for (int slot = 0; slot < SOUND_EFFECT_SLOTS; slot++) {
        EXPECT_LT(strlen(soundEffectPaths[slot]), static_cast<size_t>(SOUND_PATH_SIZE));
    }
}

TEST_F(SoundEffects, QuickPlaysSoundThreeAtOnce) {
    // Ten seconds long, so no voice can end while the test runs, however slow the machine.
    folder.Write("snds/long.wav", WaveBytes(22050 * 10));
    WriteList("long.wav\n");
    LoadSoundEffects();
    ASSERT_NE(soundEffects[SE_ITEM], -1);
    for (int i = 1; i <= 4; i++) {
        PlaySoundEffect(SE_ITEM);
        EXPECT_EQ(KitSeamVoicesPlaying(soundEffects[SE_ITEM]), i < 3 ? i : 3) << i;
    }
    EXPECT_EQ(KitSeamStartCount(soundEffects[SE_ITEM]), 4);
}

}  // namespace
