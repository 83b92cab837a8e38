// The sound-effect list: slot order of kept lines, comments, blanks, names with their spaces,
// CR LF, cut long lines, silent slots, three voices per effect, names kept inside snds/, a list
// or an effect file that is no regular file, and a list longer than the part read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "kit/data_files.h"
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
    // The list always lives at snds/0sndcfg.txt, and each write replaces the previous one, so a
    // test can load several lists in a row.
    void WriteList(const std::string& text) { folder.Write("snds/0sndcfg.txt", text); }
    std::string ListPath() const { return (folder.path() / "snds/0sndcfg.txt").string(); }
    // Reads the list, returning what it wrote on standard error.
    std::string Load() {
        ::testing::internal::CaptureStderr();
        LoadSoundEffects();
        // Tests compare this text exactly, so any extra warning or stray newline fails them.
        return ::testing::internal::GetCapturedStderr();
    }
    ScratchFolder folder;
};

// Comments and empty lines take no slot, while a line naming a missing file still takes one, so
// the next kept line goes into the next slot.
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
    // Slots are not reset between cases, so each load must silence slots the new list leaves
    // unnamed. For example, "LL--" is followed by "-L--", which expects slot 0 silent again.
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

TEST_F(SoundEffects, ALineIsTheNameWithItsSpacesButNotItsLineEnd) {
    folder.Write("snds/good.wav  ", WaveBytes());
    folder.Write("snds/ lead.wav", WaveBytes());
    // Traced: "good.wav  " goes to slot 0 and " lead.wav" to slot 1, both files written above;
    // "good.wav" goes to slot 2; the bare CR LF line is skipped; "other.wav " goes to slot 3 and
    // is silent because no file has that trailing space; the final "other.wav\r" loses its lone CR
    // and loads in slot 4; slot 5 stays empty.
    WriteList("good.wav  \r\n lead.wav\r\ngood.wav\r\n\r\nother.wav \nother.wav\r");
    LoadSoundEffects();
    struct {
        const char* path;
        bool loaded;
    } const slots[] = {
        {"snds\\good.wav  ", true}, {"snds\\ lead.wav", true},  {"snds\\good.wav", true},
        {"snds\\other.wav ", false}, {"snds\\other.wav", true}, {"", false},
    };
    for (int slot = 0; slot < 6; slot++) {
        EXPECT_STREQ(soundEffectPaths[slot], slots[slot].path) << "slot " << slot;
        EXPECT_EQ(soundEffects[slot] != -1, slots[slot].loaded) << "slot " << slot;
    }
}

TEST_F(SoundEffects, MissingListLeavesEverySlotSilent) {
    LoadSoundEffects();
    for (int slot = 0; slot < SOUND_EFFECT_SLOTS; slot++) {
        EXPECT_EQ(soundEffects[slot], -1);
        // Playing a silent slot must be harmless.
        PlaySoundEffect(slot);  // nothing to play, nothing breaks
    }
}

// Every slot gets other.wav. The extra good.wav line lands in no slot, so a line past the last
// slot is dropped.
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
    // The 1500-byte line is read in pieces. The first 1023 bytes go to slot 0, the remaining 477
    // bytes (1500 - 1023) go to slot 1, and good.wav moves to slot 2. Neither run of a's names a
    // file.
    WriteList(std::string(1500, 'a') + "\ngood.wav\n");
    LoadSoundEffects();
    EXPECT_EQ(soundEffects[0], -1);
    EXPECT_EQ(soundEffects[1], -1);
    EXPECT_NE(soundEffects[2], -1);
    // "snds\\" plus 1023 bytes does not fit, so the path fills its buffer and keeps its
    // terminator.
    EXPECT_EQ(strlen(soundEffectPaths[0]), static_cast<size_t>(SOUND_PATH_SIZE - 1));
    EXPECT_EQ(std::string(soundEffectPaths[1]), "snds\\" + std::string(1500 - 1023, 'a'));
}

TEST_F(SoundEffects, BinaryGarbageNeverBreaksTheReader) {
    std::string garbage;
    // The bytes come from a fixed formula, so every run reads the same garbage. The test only
    // checks that each path stays terminated inside its buffer.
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
        // The expected voice counts are 1, 2, 3 and then still 3: at most three voices of one
        // effect play at once.
        EXPECT_EQ(KitSeamVoicesPlaying(soundEffects[SE_ITEM]), i < 3 ? i : 3) << i;
    }
    // The fourth call still counts as a start while the voice count stays at three, so it takes
    // over an existing voice instead of being skipped.
    EXPECT_EQ(KitSeamStartCount(soundEffects[SE_ITEM]), 4);
}

// Only a whole ".." part between separators is refused, with either '/' or '\\' as the separator,
// even mixed. "..good.wav", "good..wav" and "..." pass. A null result means the name is accepted.
TEST(SoundNames, StayInsideTheSoundFolder) {
    struct {
        const char* name;
        const char* refusal;  // null: loaded
    } const cases[] = {
        {"good.wav", nullptr},
        {"sub/good.wav", nullptr},
        {"sub\\good.wav", nullptr},
        {"./good.wav", nullptr},
        {"..good.wav", nullptr},
        {"good..wav", nullptr},
        {"...", nullptr},
        {"..", "has a \"..\" part"},
        {"../good.wav", "has a \"..\" part"},
        {"../../../../../../../../dev/zero", "has a \"..\" part"},
        {"sub/../good.wav", "has a \"..\" part"},
        {"sub/..", "has a \"..\" part"},
        {"..\\..\\etc\\passwd", "has a \"..\" part"},
        {"sub\\..\\..\\x.wav", "has a \"..\" part"},
        {"sub/..\\x.wav", "has a \"..\" part"},
        // After "snds\\" a leading separator only doubles one: the name stays inside.
        {"\\se_item.wav", nullptr},
        {"/se_item.wav", nullptr},
        {"//good.wav", nullptr},
        {"/dev/zero", nullptr},
        {"\\dev\\zero", nullptr},
        {"/..", "has a \"..\" part"},
        {"/../good.wav", "has a \"..\" part"},
        {"\\..\\..\\etc\\passwd", "has a \"..\" part"},
    };
    for (const auto& c : cases) {
        const char* refusal = SoundNameRefusal(c.name);
        if (c.refusal == nullptr) {
            EXPECT_EQ(refusal, nullptr) << c.name << ": " << refusal;
        } else {
            EXPECT_STREQ(refusal, c.refusal) << c.name;
        }
    }
}

TEST_F(SoundEffects, ANameReachingOutsideLeavesItsSlotSilentWithAWarning) {
    folder.Write("snds/sub/deep.wav", WaveBytes());
    folder.Write("snds/dev/zero", WaveBytes());
    // outside.wav exists, so a silent slot here comes from the refusal and not from a missing
    // file.
    folder.Write("outside.wav", WaveBytes());
    // Slots in order: good.wav, ../outside.wav (refused), /dev/zero, sub\\deep.wav, the backslash
    // climb (refused, CR LF stripped), other.wav, \\good.wav, /other.wav, /../outside.wav
    // (refused). The comment line takes no slot.
    WriteList(
        "good.wav\n../outside.wav\n# comment\n/dev/zero\nsub\\deep.wav\n"
        "..\\..\\..\\..\\..\\..\\..\\..\\dev\\zero\r\nother.wav\n\\good.wav\n/other.wav\n"
        "/../outside.wav\n");
    const std::string err = Load();
    const std::string line = "ぽむりこね: " + ListPath() + ": slot ";
    // One line per refused slot, giving the list path, the slot number, the name in quotes with
    // each backslash shown doubled, and the reason.
    EXPECT_EQ(
        err,
        line + "1 is silent: \"../outside.wav\" has a \"..\" part\n" + line +
            "4 is silent: \"..\\\\..\\\\..\\\\..\\\\..\\\\..\\\\..\\\\..\\\\dev\\\\zero\" has a "
            "\"..\" part\n" +
            line + "8 is silent: \"/../outside.wav\" has a \"..\" part\n");
    const bool loaded[] = {true, false, true, true, false, true, true, true, false};
    for (int slot = 0; slot < 9; ++slot) {
        EXPECT_EQ(soundEffects[slot] != -1, loaded[slot]) << "slot " << slot;
    }
    // A refused name is still stored as the slot's path; only its sound stays silent.
    EXPECT_STREQ(soundEffectPaths[1], "snds\\../outside.wav");
    // A name starting with a separator is taken from inside snds/, as the folder comes first.
    EXPECT_STREQ(soundEffectPaths[2], "snds\\/dev/zero");
    EXPECT_STREQ(soundEffectPaths[6], "snds\\\\good.wav");
    char resolved[SOUND_PATH_SIZE];
    EXPECT_EQ(std::string(ResolveGamePath(soundEffectPaths[2], resolved, sizeof resolved)),
              (folder.path() / "snds//dev/zero").string());
}

TEST_F(SoundEffects, AListThatIsNoRegularFileLeavesEverySlotSilent) {
    const std::string list = ListPath();
    struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } const cases[] = {
        {"FIFO", [&] { ASSERT_EQ(mkfifo(list.c_str(), 0600), 0); }, "not a regular file"},
        {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", list); },
         "not a regular file"},
        {"folder", [&] { std::filesystem::create_directory(list); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        // Each maker fails if something already sits at the list path, so the previous case's
        // entry is removed first.
        std::filesystem::remove(list);
        // The symlink is followed, and its target /dev/zero is a device, so it counts as not a
        // regular file just like the FIFO and the folder.
        c.make();
        const std::string err = Load();
        EXPECT_EQ(err, "ぽむりこね: cannot read " + list + ": " + c.reason +
                           "; every sound effect is silent\n")
            << c.name;
        for (int slot = 0; slot < SOUND_EFFECT_SLOTS; ++slot) {
            EXPECT_EQ(soundEffects[slot], -1) << c.name << ", slot " << slot;
        }
    }
    // At the limit the list is still read whole.
    std::filesystem::remove(list);
    // 9 bytes for "good.wav\n", plus KIT_CONFIG_FILE_LIMIT - 10 '#' bytes, plus 1 newline makes
    // exactly KIT_CONFIG_FILE_LIMIT bytes, which gives no warning.
    WriteList("good.wav\n" + std::string(KIT_CONFIG_FILE_LIMIT - 10, '#') + "\n");
    EXPECT_EQ(Load(), "");
    EXPECT_NE(soundEffects[0], -1);
}

// Of a longer list the first 64 KiB are read, line by line as from a list that ended there,
// after one line saying the rest is ignored.
TEST_F(SoundEffects, ALongerListIsReadUpToTheLimitWithALine) {
    std::string nineteen;
    for (int i = 0; i < SOUND_EFFECT_SLOTS; i++)
        nineteen += i % 2 == 0 ? "good.wav\n" : "other.wav\n";
    const std::string warning =
        "ぽむりこね: " + ListPath() + ": longer than 65536 bytes, the rest is ignored\n";
    // After the nineteen names, one 100000-byte comment line pushes the file past the limit; only
    // the warning shows this.
    WriteList(nineteen + std::string(100000, '#'));
    EXPECT_EQ(Load(), warning);
    for (int slot = 0; slot < SOUND_EFFECT_SLOTS; slot++) {
        EXPECT_NE(soundEffects[slot], -1) << "slot " << slot;
        EXPECT_STREQ(soundEffectPaths[slot], slot % 2 == 0 ? "snds\\good.wav" : "snds\\other.wav");
    }
    // The limit falls inside a name: the part before it is the list's last line.
    const std::string cut = std::string(KIT_CONFIG_FILE_LIMIT - 5, '#') + "\ngood.wav\nother.wav\n";
    ASSERT_EQ(cut.substr(KIT_CONFIG_FILE_LIMIT - 4, 5), "good.");
    WriteList(cut);
    EXPECT_EQ(Load(), warning);
    EXPECT_STREQ(soundEffectPaths[0], "snds\\good");
    // No file is named "good", so slot 0 is silent, and slot 1 is emptied because the rest of the
    // file is ignored.
    EXPECT_EQ(soundEffects[0], -1);
    EXPECT_STREQ(soundEffectPaths[1], "");
}

TEST_F(SoundEffects, AnEffectFileThatIsNoRegularFileLeavesItsSlotSilentWithAWarning) {
    const std::string snds = (folder.path() / "snds").string();
    ASSERT_EQ(mkfifo((snds + "/fifo.wav").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", snds + "/zero.wav");
    std::filesystem::create_directory(snds + "/folder.wav");
    WriteList("fifo.wav\nzero.wav\nmissing.wav\nfolder.wav\ngood.wav\n");
    const std::string err = Load();
    const std::string line = "ぽむりこね: " + ListPath() + ": slot ";
    // Messages give the resolved path with '/' separators. missing.wav (slot 2) is silent with no
    // message at all.
    EXPECT_EQ(err, line + "0 is silent: cannot load " + snds + "/fifo.wav: not a regular file\n" +
                       line + "1 is silent: cannot load " + snds +
                       "/zero.wav: not a regular file\n" + line + "3 is silent: cannot load " +
                       snds + "/folder.wav: not a regular file\n");
    const bool loaded[] = {false, false, false, false, true};
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(soundEffects[slot] != -1, loaded[slot]) << "slot " << slot;
    }
}

// Names from the list reach the terminal with their control bytes escaped, in the line that
// refuses a name and in the one that names a file refused.
TEST_F(SoundEffects, ControlBytesOfANameAreShownEscaped) {
    const std::string snds = (folder.path() / "snds").string();
    // A folder whose name holds ESC and DEL, so loading it fails and its name is printed.
    std::filesystem::create_directory(snds + "/\x1b[2J\x7f.wav");
    WriteList("..\\\x1b]0;title\x07.wav\n\x1b[2J\x7f.wav\n");
    const std::string line = "ぽむりこね: " + ListPath() + ": slot ";
    // ESC, BEL and DEL appear as \\x escapes, and the backslash after ".." is shown doubled, so
    // nothing reaches the terminal as a control sequence.
    EXPECT_EQ(Load(), line + "0 is silent: \"..\\\\\\x1b]0;title\\x07.wav\" has a \"..\" part\n" +
                          line + "1 is silent: cannot load " + snds +
                          "/\\x1b[2J\\x7f.wav: not a regular file\n");
}

TEST_F(SoundEffects, AMissingListSaysNothing) {
    // A missing list prints nothing, unlike a list path that exists but is no regular file.
    EXPECT_EQ(Load(), "");
}

}  // namespace
