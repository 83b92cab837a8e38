// Drawing of the player, the sword and its after-images on the real kit (headless, software
// renderer), checked by the pixels: placement, mirroring, blinking, the awakened images, the
// trail's fading, the rotated resting sword and the blend state left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "actors/kinds.h"
#include "actors/sword.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "player_test_support.h"
#include "shell/assets.h"
#include "tests/kit/kit_test_support.h"

namespace {

constexpr uint32_t RED = 0xFF0000;
constexpr uint32_t BLUE = 0x0000FF;
constexpr uint32_t GREEN = 0x00FF00;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t YELLOW = 0xFFFF00;
constexpr uint32_t BLACK = 0x000000;

class SwordDrawTest : public kit_test::KitTest {
   protected:
    void SetUp() override {
        kit_test::KitTest::SetUp();
        StartTestStage(0);
        SetKeyColor(71, 108, 108);
        for (auto& set : spriteHandles) {
            for (int& handle : set) handle = -1;
        }
        // The player: left half red, right half blue, so a mirrored draw shows.
        spriteHandles[SPRITES_PLAYER][0] =
            Image("player.bmp", 16, 16, [](int x, int) { return x < 8 ? RED : BLUE; });
        spriteHandles[SPRITES_PLAYER][20] = Solid("awakened_player.bmp", 16, YELLOW);
        spriteHandles[SPRITES_SWORD][SWORD_FRAME_REST] =
            Image("sword.bmp", 16, 16, [](int x, int) { return x < 8 ? GREEN : YELLOW; });
        spriteHandles[SPRITES_SWORD][SWORD_FRAME_REST + 10] = Solid("sword_trail.bmp", 16, WHITE);
        spriteHandles[SPRITES_SWORD][1] = Solid("sword_slash.bmp", 16, GREEN);
        spriteHandles[SPRITES_SWORD][11] = Solid("sword_slash_trail.bmp", 16, WHITE);
        // The awakened resting sword: blue with a red corner at its top right.
        spriteHandles[SPRITES_SWORD_AWAKENED][0] = Image(
            "awakened.bmp", 32, 32, [](int x, int y) { return x >= 26 && y < 6 ? RED : BLUE; });
        spriteHandles[SPRITES_SWORD_AWAKENED][10] = Solid("awakened_trail.bmp", 32, WHITE);
        spriteHandles[SPRITES_SWORD_AWAKENED][3] =
            Image("awakened_strike.bmp", 32, 32, [](int x, int) { return x < 16 ? RED : GREEN; });
        // Everything far apart by default: the player at (100, 50), the sword and its copies
        // off the screen.
        playerActor.x = 100.0;
        playerActor.y = 50.0;
        swordActor.x = -100.0;
        swordActor.y = -100.0;
        for (Actor& copy : swordTrail) copy = swordActor;
    }

    template <typename Pixel>
    int Image(const char* name, int w, int h, Pixel pixel) {
        std::vector<uint32_t> rgb(w * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) rgb[y * w + x] = pixel(x, y);
        }
        kit_test::WriteBmp(PathOf(name), w, h, rgb);
        int handle = ReadGraphFile(name, 0);
        EXPECT_NE(handle, -1) << name;
        return handle;
    }

    int Solid(const char* name, int size, uint32_t colour) {
        return Image(name, size, size, [colour](int, int) { return colour; });
    }

    void Draw() {
        SelectDrawTarget(DRAW_TARGET_BACK);
        SetBlendState(BLEND_NONE, 0);
        ClearDrawTarget();
        DrawPlayerAndSword();
    }
};

int RedOf(uint32_t pixel) {
    return (pixel >> 16) & 0xFF;
}

TEST_F(SwordDrawTest, PlayerAtTheTruncatedBoxOffsetAndMirroredWhenFacingLeft) {
    playerActor.x = 100.7;
    playerActor.y = 50.9;
    Draw();
    EXPECT_EQ(KitSeamReadPixel(92, 42), RED);
    EXPECT_EQ(KitSeamReadPixel(99, 57), RED);
    EXPECT_EQ(KitSeamReadPixel(100, 42), BLUE);
    EXPECT_EQ(KitSeamReadPixel(107, 57), BLUE);
    EXPECT_EQ(KitSeamReadPixel(91, 42), BLACK);
    EXPECT_EQ(KitSeamReadPixel(108, 42), BLACK);
    EXPECT_EQ(KitSeamReadPixel(92, 58), BLACK);

    playerActor.facing = 1;
    Draw();
    EXPECT_EQ(KitSeamReadPixel(92, 42), BLUE);
    EXPECT_EQ(KitSeamReadPixel(107, 42), RED);
}

TEST_F(SwordDrawTest, TheShakeOffsetMovesThePlayer) {
    gameState.shakeX = 3;
    gameState.shakeY = -2;
    Draw();
    EXPECT_EQ(KitSeamReadPixel(89, 44), RED);
    EXPECT_EQ(KitSeamReadPixel(88, 44), BLACK);
    EXPECT_EQ(KitSeamReadPixel(89, 43), BLACK);
}

TEST_F(SwordDrawTest, AwakenedPlayerShowsTheImageTwentyOn) {
    playerActor.awakened = AWAKENED_VALUE;
    Draw();
    EXPECT_EQ(KitSeamReadPixel(92, 42), YELLOW);
}

struct BlinkCase {
    int state;
    int hurtTimer;
    bool drawn;
};

const char* StateName(int state) {
    switch (state) {
        case PLAYER_NORMAL: return "normal";
        case PLAYER_HIT: return "hit";
        case PLAYER_DEAD: return "dead";
        default: return "other";
    }
}

void PrintTo(const BlinkCase& c, std::ostream* os) {
    *os << "state " << StateName(c.state) << ", hurt timer " << c.hurtTimer
        << (c.drawn ? ": drawn" : ": hidden");
}

class BlinkTest : public SwordDrawTest, public ::testing::WithParamInterface<BlinkCase> {};

TEST_P(BlinkTest, PlayerShownOrHidden) {
    playerActor.state = GetParam().state;
    playerActor.hurtTimer = GetParam().hurtTimer;
    swordActor.x = 200.0;
    swordActor.y = 100.0;
    Draw();
    EXPECT_EQ(KitSeamReadPixel(95, 45), GetParam().drawn ? RED : BLACK);
    EXPECT_EQ(KitSeamReadPixel(195, 95), GREEN);  // the sword is drawn in every case
}

INSTANTIATE_TEST_SUITE_P(
    Timers, BlinkTest,
    ::testing::Values(BlinkCase{PLAYER_NORMAL, 33, true}, BlinkCase{PLAYER_NORMAL, 32, true},
                      BlinkCase{PLAYER_NORMAL, 31, false}, BlinkCase{PLAYER_NORMAL, 30, false},
                      BlinkCase{PLAYER_NORMAL, 29, true}, BlinkCase{PLAYER_NORMAL, 0, true},
                      BlinkCase{PLAYER_HIT, 0, true}, BlinkCase{PLAYER_DEAD, 0, false}),
    [](const ::testing::TestParamInfo<BlinkCase>& info) {
        return std::string(StateName(info.param.state)) + "_hurt" +
               std::to_string(info.param.hurtTimer);
    });

TEST_F(SwordDrawTest, TrailFadesFromOldestToNewest) {
    playerActor.x = -100.0;
    for (int k = 0; k < TRAIL_LENGTH; ++k) {
        swordTrail[k].x = 8.0 + 16.0 * k;
        swordTrail[k].y = 200.0;
        swordTrail[k].frame = SWORD_FRAME_REST;
    }
    swordActor.x = 160.0;
    swordActor.y = 100.0;
    Draw();
    for (int k = 0; k < TRAIL_LENGTH; ++k) {
        int expected = (TRAIL_LENGTH - k) * 120 / 20;  // 120 for the newest down to 6
        int red = RedOf(KitSeamReadPixel(8 + 16 * k, 200));
        EXPECT_NEAR(red, expected, 2) << "copy " << k;
    }
    // The sword itself is opaque.
    EXPECT_EQ(KitSeamReadPixel(155, 100), GREEN);
    EXPECT_EQ(KitSeamReadPixel(164, 100), YELLOW);
}

TEST_F(SwordDrawTest, CopiesKeepTheLookTheyWereTakenWith) {
    playerActor.x = -100.0;
    swordTrail[0].x = 40.0;
    swordTrail[0].y = 200.0;
    swordTrail[0].frame = 1;  // a slash copy: image 11
    swordTrail[1].x = 100.0;
    swordTrail[1].y = 200.0;
    swordTrail[1].frame = 6;  // a wind-up copy: image 16 does not exist
    swordTrail[2].x = 160.0;
    swordTrail[2].y = 200.0;
    swordTrail[2].kind = SWORD_AWAKENED;
    swordTrail[2].frame = 0;  // awakened, rotated by its own spin: image 10 of the 32-pixel set
    Draw();
    EXPECT_NEAR(RedOf(KitSeamReadPixel(40, 200)), 120, 2);
    EXPECT_EQ(KitSeamReadPixel(100, 200), BLACK);
    EXPECT_NEAR(RedOf(KitSeamReadPixel(160 - 15, 200 - 15)), 108, 2);
}

TEST_F(SwordDrawTest, AFreshStageStacksTwentyCopiesUnderTheRestingSword) {
    StartTestStage(0);  // the sword over the start cell and every copy on it
    // The resting sword's left half is keyed out, so the stack shows through there.
    spriteHandles[SPRITES_SWORD][SWORD_FRAME_REST] =
        Image("sword_keyed.bmp", 16, 16, [](int x, int) { return x < 8 ? kit_test::KEY : GREEN; });
    playerActor.x = -100.0;
    Draw();
    int sx = static_cast<int>(swordActor.x), sy = static_cast<int>(swordActor.y);
    EXPECT_GT(RedOf(KitSeamReadPixel(sx - 6, sy)), 200);  // far above one copy's 120
    EXPECT_EQ(KitSeamReadPixel(sx + 4, sy), GREEN);
}

TEST_F(SwordDrawTest, AwakenedRestingSwordTurnsWithItsSpinAndIsNeverMirrored) {
    playerActor.x = -100.0;
    swordActor.kind = SWORD_AWAKENED;
    playerActor.awakened = AWAKENED_VALUE;
    swordActor.x = 160.4;
    swordActor.y = 120.6;
    swordActor.facing = 1;
    swordActor.spin = 0.0;
    Draw();
    EXPECT_EQ(KitSeamReadPixel(173, 106), RED);  // top right, unturned and unmirrored
    EXPECT_EQ(KitSeamReadPixel(146, 106), BLUE);

    swordActor.spin = std::numbers::pi / 2.0;  // a quarter turn clockwise
    Draw();
    EXPECT_EQ(KitSeamReadPixel(173, 133), RED);  // the corner went to the bottom right
    EXPECT_EQ(KitSeamReadPixel(173, 106), BLUE);
}

TEST_F(SwordDrawTest, AwakenedStrikeIsPlacedByItsBoxAndMirrored) {
    playerActor.x = -100.0;
    playerActor.awakened = AWAKENED_VALUE;
    playerActor.actionTimer = 3;
    playerActor.swingVariant = 0;
    swordActor.kind = SWORD_AWAKENED;
    swordActor.x = 100.0;
    swordActor.y = 100.0;
    Draw();
    EXPECT_EQ(swordActor.frame, 3);
    EXPECT_EQ(KitSeamReadPixel(84, 84), RED);
    EXPECT_EQ(KitSeamReadPixel(115, 115), GREEN);
    EXPECT_EQ(KitSeamReadPixel(83, 84), BLACK);
    swordActor.facing = 1;
    Draw();
    EXPECT_EQ(KitSeamReadPixel(84, 84), GREEN);
    EXPECT_EQ(KitSeamReadPixel(115, 115), RED);
}

TEST_F(SwordDrawTest, TheDrawStoresTheChosenFrameAndLeavesBlendingOff) {
    playerActor.actionTimer = 5;
    swordActor.frame = 5;
    Draw();
    EXPECT_EQ(swordActor.frame, 1);
    // A box drawn afterwards is opaque.
    PutBox(0, 0, 10, 10, MakeColorValue(255, 255, 255), 1);
    EXPECT_EQ(KitSeamReadPixel(5, 5), WHITE);
}

TEST_F(SwordDrawTest, TrailCopiesCarryTheFrameTheirDrawChose) {
    // A plain swing from the start cell, drawn every frame as the play scene does.
    StartTestStage(0);
    SettleOnFloor();
    for (int i = 0; i < 3; ++i) {
        PlayerFrame(i == 0 ? std::vector<int>{KEY_Z} : std::vector<int>{});
        Draw();
    }
    ASSERT_EQ(playerActor.actionTimer, 4);
    // After three wind-up frames the copies from those frames hold frame 6: no image.
    for (int k = 0; k < 2; ++k) EXPECT_EQ(swordTrail[k].frame, SWORD_FRAME_WINDUP);
    for (int i = 0; i < 3; ++i) {
        PlayerFrame();
        Draw();
    }
    EXPECT_EQ(swordTrail[0].frame, 2);
    EXPECT_EQ(swordTrail[1].frame, 1);
}

}  // namespace
