// The data generator is deterministic: a second run writes the same bytes as the build's run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DataGenerator, ASecondRunWritesTheSameBytes) {
    const fs::path built = GAME_DATA_DIR;
    const fs::path generator = built / "tools" / "make_data";
    const fs::path sources =
        (fs::path(TEST_FIXTURE_DIR) / ".." / ".." / "tools" / "data").lexically_normal();
    ASSERT_TRUE(fs::exists(generator)) << generator;
    const fs::path again = MakeScratchFolder("data");
    std::string command =
        "'" + generator.string() + "' '" + again.string() + "' '" + sources.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    int compared = 0;
    for (const char* folder : {"dats", "snds"})
        for (const auto& entry : fs::directory_iterator(again / folder)) {
            fs::path mine = built / folder / entry.path().filename();
            ASSERT_TRUE(fs::exists(mine)) << mine;
            EXPECT_TRUE(Contents(entry.path()) == Contents(mine)) << mine << " differs";
            ++compared;
        }
    // 10 pictures (the screen configuration is the build's, not the generator's); 5 tracks, 19
    // effects and their list.
    EXPECT_EQ(compared, 10 + 25);
    RemoveFolder(again.string());
}

}  // namespace
