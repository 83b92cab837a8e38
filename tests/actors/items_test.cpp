// Items: what taking each kind does (sound, messages, sign, blown blocks, the choice wipe, the
// chestnut count and the victory), and how each kind moves each frame (the pop and fall of a
// drop, the age cap, the exhibits' turns, the victory item's slow fall, glow and flicker).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "actors/contacts.h"
#include "actors/hostiles.h"
#include "actors/items.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "object_test_support.h"
#include "random/sfmt.h"
#include "tests/stage/world_fixture.h"

namespace {

// Used for the exhibits' turns, which run over [0, 2 pi).
constexpr double pi = std::numbers::pi;
// Where items are placed for the taking tests; each pickup glow is expected at this point.
constexpr double ITEM_X = 120.0, ITEM_Y = 100.0;

// Expected log lines with their colours, compared as a whole against LogLines().
LogLine White(const char* text) {
    return {COLOUR_WHITE, text};
}
LogLine Yellow(const char* text) {
    return {COLOUR_YELLOW, text};
}
LogLine LightRed(const char* text) {
    return {COLOUR_LIGHT_RED, text};
}

// Called again inside loops, so each case starts with an empty world, every event timer at its
// default and every sign line zeroed.
void SetUpItemWorld() {
    ClearWorldForTest();
    for (EventTimer& timer : eventTimers) timer = EventTimer{};
    std::memset(signLines, 0, sizeof signLines);
}

class Items : public ::testing::Test {
   protected:
    void SetUp() override { SetUpItemWorld(); }
    SharedStateGuard guard_;
};

// The kit's own setup runs first, and the item world is reset after it.
class ItemSounds : public WorldKitTest {
   protected:
    void SetUp() override {
        WorldKitTest::SetUp();
        SetUpItemWorld();
    }
    SharedStateGuard guard_;
};

// ---- Taking an item ----

struct TakeCase {
    // Label passed to SCOPED_TRACE for the case.
    const char* name;
    int kind;
    // Nonzero makes chestnuts count towards the name and awakening lines.
    int bossStage;
    int chestnutsBefore;
    // The log lines expected after the take, compared in order.
    std::vector<LogLine> lines;
    int chestnutsAfter;
    bool awakens;
};

// Every kind gives one sound, one still pickup glow at the item's point and no sign or clear.
// Plain, unknown and tuna kinds show the plain message, and a chestnut adds one to the count. On
// the boss stage the first eight chestnuts each show the name line. The seventh also adds the two
// awakening lines and sets awakened, and from the ninth on nothing is logged.
TEST_F(ItemSounds, EachKindTakenShowsItsMessageWithOneGlowOfForty) {
    const char* pom = "ポムリティック";
    const std::vector<LogLine> awakening = {White(pom),
                                            LightRed("妖刀『ランレンジャ』が目を覚ました！"),
                                            LightRed("タマシイを欲している！")};
    const TakeCase cases[] = {
        {"plain", ITEM_PLAIN, 0, 0, {White("アイテムゲットだ！")}, 0, false},
        {"unknown 10", 10, 0, 0, {White("アイテムゲットだ！")}, 0, false},
        {"unknown -1", -1, 0, 0, {White("アイテムゲットだ！")}, 0, false},
        {"tuna", ITEM_EXHIBIT_TUNA, 0, 0, {White("アイテムゲットだ！")}, 0, false},
        {"chestnut", ITEM_CHESTNUT, 0, 0, {White("くりゲットだ！")}, 1, false},
        {"chestnut, 20th", ITEM_CHESTNUT, 0, 19, {White("くりゲットだ！")}, 20, false},
        {"boss 1st", ITEM_CHESTNUT, 1, 0, {White(pom)}, 1, false},
        {"boss 6th", ITEM_CHESTNUT, 1, 5, {White(pom)}, 6, false},
        {"boss 7th", ITEM_CHESTNUT, 1, 6, awakening, 7, true},
        {"boss 8th", ITEM_CHESTNUT, 1, 7, {White(pom)}, 8, false},
        {"boss 9th", ITEM_CHESTNUT, 1, 8, {}, 9, false},
        {"boss 12th", ITEM_CHESTNUT, 1, 11, {}, 12, false},
    };
    for (const TakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpItemWorld();
        stageState.bossStage = c.bossStage;
        stageState.chestnutsTaken = c.chestnutsBefore;
        int sounds = SoundStarts(SE_ITEM);
        Actor* item = Place(TYPE_ITEM, c.kind, ITEM_X, ITEM_Y);
        TakeItem(item);
        EXPECT_EQ(SoundStarts(SE_ITEM) - sounds, 1);
        EXPECT_EQ(LogLines(), c.lines);
        EXPECT_EQ(stageState.chestnutsTaken, c.chestnutsAfter);
        EXPECT_EQ(playerActor.awakened, c.awakens ? AWAKENED_VALUE : 0);
        EXPECT_EQ(item->alive, 0);
        std::vector<const Actor*> glows = Glows();
        ASSERT_EQ(glows.size(), 1u);
        EXPECT_TRUE(IsStillGlow(glows[0], ITEM_X, ITEM_Y, PICKUP_GLOW_SIZE));
        EXPECT_EQ(signLines[0][0], '\0');
        EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 0);
        EXPECT_EQ(playerActor.cleared, 0);
    }
}

// Twelve takes in one world: eight name lines, counting the one that leads the awakening. The
// seventh take has left the sword as SWORD_AWAKENED.
TEST_F(Items, EveryBossStageChestnutInARowSaysItsNameEightTimes) {
    stageState.bossStage = 1;
    for (int i = 0; i < 12; ++i) TakeItem(Place(TYPE_ITEM, ITEM_CHESTNUT, ITEM_X, ITEM_Y));
    int named = 0;
    for (const LogLine& line : LogLines()) named += line.text == "ポムリティック" ? 1 : 0;
    EXPECT_EQ(named, 8);
    EXPECT_EQ(stageState.chestnutsTaken, 12);
    EXPECT_EQ(swordActor.kind, SWORD_AWAKENED);
}

// The cell the choice wall at (5, 3) should hold afterwards: the wise choice makes it breakable,
// and a poor one leaves it.
struct ChoiceCase {
    int kind;
    const char* message;
    const char* verdict;
    int choiceWallAfter;
};

// Every case turns the blast block at (2, 3) into a hidden trap, shakes by 9 and opens the sign
// with the verdict on its first line. Every live choice item is wiped, the taken one included,
// along with the hopper carrier. The plain item, chestnut, sitter and hostileKindOne stay, and the
// already dead record is skipped and gets no sparks.
TEST_F(ItemSounds, AChoiceBlowsTheBlocksOpensItsVerdictAndWipesEveryChoice) {
    const ChoiceCase cases[] = {
        {ITEM_CHOICE_WISE, "ティロリロリロリロ", "賢明な選択だ。", CELL_BREAKABLE},
        {ITEM_CHOICE_POOR_A, "ティロリロリン", "これはあまり良い選択とはいえない……。",
         CELL_CHOICE_WALL},
        {ITEM_CHOICE_POOR_B, "ティロリロリン", "これはあまり良い選択とはいえない……。",
         CELL_CHOICE_WALL},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.kind);
        SetUpItemWorld();
        // Cells are 16 px, so the blast block's centre is (2 × 16 + 8, 3 × 16 + 8) = (40, 56),
        // where the blast glows are checked.
        SetGridForTest({"", "", "", "  G  C"});  // a blast block at (2, 3), a choice wall at (5, 3)
        int sounds = SoundStarts(SE_ITEM), blown = SoundStarts(SE_BLOCKS_BLOWN);
        // Oldest first: what stays, then what goes; the taken item is among the oldest.
        Actor* taken = Place(TYPE_ITEM, c.kind, 10, 20);
        Actor* plain = Place(TYPE_ITEM, ITEM_PLAIN, 30, 20);
        Actor* chestnut = Place(TYPE_ITEM, ITEM_CHESTNUT, 50, 20);
        Actor* sitter = Place(TYPE_HOSTILE, HOSTILE_SITTER, 70, 20);
        Actor* hostileKindOne = Place(TYPE_HOSTILE, HOSTILE_HOPPER, 90, 20);
        Actor* gone = Place(TYPE_ITEM, ITEM_CHOICE_POOR_B, 110, 20);
        gone->alive = 0;
        Actor* poorA = Place(TYPE_ITEM, ITEM_CHOICE_POOR_A, 130, 20);
        Actor* wise = Place(TYPE_ITEM, ITEM_CHOICE_WISE, 150, 20);
        Actor* poorB = Place(TYPE_ITEM, ITEM_CHOICE_POOR_B, 170, 20);
        Actor* carrier = Place(TYPE_HOSTILE, HOSTILE_HOPPER_CARRIER, 190, 20);
        TakeItem(taken);

        EXPECT_EQ(SoundStarts(SE_ITEM) - sounds, 1);
        EXPECT_EQ(SoundStarts(SE_BLOCKS_BLOWN) - blown, 1);
        EXPECT_EQ(LogLines(), std::vector<LogLine>{White(c.message)});
        EXPECT_STREQ(signLines[0], c.verdict);
        EXPECT_STREQ(signLines[1], "");
        EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 1);
        EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].count, 0);
        EXPECT_EQ(cellGrid[3][2], CELL_HIDDEN_TRAP);
        EXPECT_EQ(cellGrid[3][5], c.choiceWallAfter);
        EXPECT_EQ(gameState.shakeAmplitude, 9);
        EXPECT_EQ(stageState.chestnutsTaken, 0);

        for (Actor* o : {taken, poorA, wise, poorB, carrier}) EXPECT_EQ(o->alive, 0) << o->x;
        for (Actor* o : {plain, chestnut, sitter, hostileKindOne}) EXPECT_EQ(o->alive, 1) << o->x;
        // The blast first (one still glow and three sparks at the block), then five sparks for
        // each record wiped, newest first; the taken item gets no glow of its own.
        std::vector<const Actor*> glows = Glows();
        ASSERT_EQ(glows.size(), 4u + 5u * 5u);
        EXPECT_TRUE(IsStillGlow(glows[0], 40.0, 56.0, 54.0));
        for (int i = 1; i < 4; ++i) EXPECT_TRUE(IsRandomGlowAt(glows[i], 40.0, 56.0)) << i;
        // Newest first: the carrier, then poorB, wise and poorA, with the taken item last as the
        // oldest one wiped.
        const double wipedX[] = {190, 170, 150, 130, 10};
        for (int k = 0; k < 5; ++k) {
            for (int i = 0; i < 5; ++i) {
                EXPECT_TRUE(IsRandomGlowAt(glows[4 + 5 * k + i], wipedX[k], 20.0)) << k << "/" << i;
            }
        }
    }
}

// The earlier message shows that the win lines are appended after it. The stale stateTimer of 77
// and the timer's count are both reset to 0, and the stage-clear timer is started.
TEST_F(ItemSounds, TheVictoryItemClearsTheLastStage) {
    PushWhiteMessage("くりゲットだ！");
    playerActor.stateTimer = 77;
    eventTimers[EVENT_STAGE_CLEAR] = {0, 40};
    int sounds = SoundStarts(SE_ITEM);
    Actor* item = Place(TYPE_ITEM, ITEM_VICTORY, 264.0, 120.5);
    TakeItem(item);
    EXPECT_EQ(SoundStarts(SE_ITEM) - sounds, 1);
    EXPECT_EQ(item->alive, 0);
    EXPECT_EQ(playerActor.cleared, 1);
    EXPECT_EQ(playerActor.stateTimer, 0);
    EXPECT_EQ(eventTimers[EVENT_STAGE_CLEAR].active, 1);
    EXPECT_EQ(eventTimers[EVENT_STAGE_CLEAR].count, 0);
    const std::vector<LogLine> lines = {White("くりゲットだ！"), Yellow("***************"),
                                        Yellow("*** YOU WIN ***"), Yellow("***************")};
    EXPECT_EQ(LogLines(), lines);
    std::vector<const Actor*> glows = Glows();
    ASSERT_EQ(glows.size(), 1u);
    EXPECT_TRUE(IsStillGlow(glows[0], 264.0, 120.5, PICKUP_GLOW_SIZE));
}

// ---- Each frame ----

TEST_F(Items, ADroppedChestnutPopsUpFallsAtMostThreeAFrameAndLands) {
    // Only row 10 is solid, so the floor's top is at y 160. Both kinds rise for 16 frames to 80.8,
    // fall no more than ITEM_FALL_CAP a frame and land flush at 153 on update 46. stateTimer
    // counts every update and carries on after landing.
    SetGridForTest({"", "", "", "", "", "", "", "", "", "", "####################"});
    for (int kind : {ITEM_CHESTNUT, ITEM_CHOICE_WISE}) {
        SCOPED_TRACE(kind);
        objectPool.Reset();
        Actor* item = Place(TYPE_ITEM, kind, 100.0, 120.0);
        item->vy = ITEM_POP_SPEED;
        double y = item->y;
        for (int frame = 1; frame <= 16; ++frame) {
            UpdateObject(item);
            EXPECT_LT(item->y, y) << frame;  // rising
            y = item->y;
        }
        EXPECT_NEAR(item->y, 80.8, 1e-9);  // the top of the pop
        int frame = 16;
        double largestDrop = 0.0;
        while (item->onGround == 0 && frame < 60) {
            UpdateObject(item);
            ++frame;
            largestDrop = std::max(largestDrop, item->y - y);
            y = item->y;
        }
        EXPECT_NEAR(largestDrop, ITEM_FALL_CAP, 1e-9);
        EXPECT_EQ(frame, 46);
        EXPECT_EQ(item->y, 153.0);  // its box's bottom on the floor's top at 160
        EXPECT_EQ(item->vy, 0.0);
        EXPECT_EQ(item->x, 100.0);
        EXPECT_EQ(item->stateTimer, 46);
        for (int i = 0; i < 5; ++i) UpdateObject(item);
        EXPECT_EQ(item->y, 153.0);
        EXPECT_EQ(item->stateTimer, 51);
    }
}

// The player overlaps the resting chestnut from the start. Yet contacts resolved after each
// frame's update take it only on the 11th frame, and the take adds one chestnut.
TEST_F(Items, TheItemIsTakenInTheFrameOfItsEleventhUpdate) {
    SetGridForTest({"", "", "", "", "", "", "", "", "", "", "####################"});
    playerActor.x = 100.0;
    playerActor.y = 152.0;
    playerActor.hp = PLAYER_START_HP;
    Actor* item = Place(TYPE_ITEM, ITEM_CHESTNUT, 100.0, 153.0);
    int takenIn = 0;
    for (int frame = 1; frame <= 20 && takenIn == 0; ++frame) {
        UpdateBossAndObjects();
        ResolvePlayerContacts(&playerActor);
        if (item->alive == 0) takenIn = frame;
    }
    EXPECT_EQ(takenIn, 11);
    EXPECT_EQ(stageState.chestnutsTaken, 1);
}

// Starting from the cap less one, the age stops at ITEM_AGE_CAP for every listed kind, unknown
// ones included, and the items stay on the floor.
TEST_F(Items, AgeingStopsAtTenThousand) {
    SetGridForTest({"", "", "", "", "", "", "", "", "", "", "####################"});
    for (int kind : {ITEM_CHOICE_POOR_A, ITEM_PLAIN, ITEM_CHESTNUT, ITEM_VICTORY, 10, -1}) {
        Actor* item = Place(TYPE_ITEM, kind, 100.0, 153.0);
        item->stateTimer = ITEM_AGE_CAP - 1;
        UpdateItem(item);
        EXPECT_EQ(item->stateTimer, ITEM_AGE_CAP) << kind;
        UpdateItem(item);
        EXPECT_EQ(item->stateTimer, ITEM_AGE_CAP) << kind;
        EXPECT_EQ(item->y, 153.0) << kind;  // still on the floor
    }
}

struct TurnCase {
    int kind;
    // Frames one whole turn takes; the step is 2 pi divided by this.
    int framesPerTurn;
};

// The angle's distance from a value on the circle.
double AngleOff(double angle, double value) {
    // fmod of the absolute difference, then the shorter way round, gives a distance in [0, pi]:
    // 0.1 and 2 pi - 0.1 are 0.2 apart.
    double d = std::fmod(std::fabs(angle - value), 2.0 * pi);
    return std::min(d, 2.0 * pi - d);
}

// The angle stays in [0, 2 pi) and loses one step each frame, and two turns bring it back to 0.
// There are no tiles below, so an unchanged y and vy show it never falls, and stateTimer 0 shows
// it never ages.
TEST_F(Items, TheCowAndTheCombTurnAnticlockwiseWithoutFallingOrAgeing) {
    const TurnCase cases[] = {{ITEM_EXHIBIT_COW, 40}, {ITEM_EXHIBIT_COMB, 25}};
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.kind);
        SetUpItemWorld();  // nothing below: anything that fell would show
        Actor* item = Place(TYPE_ITEM, c.kind, 136.0, 152.0);
        double step = 2.0 * pi / c.framesPerTurn;
        double previous = item->angle;
        for (int frame = 1; frame <= 2 * c.framesPerTurn; ++frame) {
            UpdateObject(item);
            EXPECT_GE(item->angle, 0.0) << frame;
            EXPECT_LT(item->angle, 2.0 * pi) << frame;
            // Each frame a step less, that is anticlockwise on the y-down screen.
            EXPECT_LT(AngleOff(previous - step, item->angle), 1e-9) << frame;
            previous = item->angle;
        }
        EXPECT_LT(AngleOff(item->angle, 0.0), 1e-9);
        // The first frame from 0 wraps to just under a whole turn.
        item->angle = 0.0;
        UpdateObject(item);
        EXPECT_NEAR(item->angle, 2.0 * pi - step, 1e-12);
        EXPECT_EQ(item->y, 152.0);
        EXPECT_EQ(item->vy, 0.0);
        EXPECT_EQ(item->stateTimer, 0);
    }
}

// The cow's step is 2 pi / 40 = pi / 20. Ten frames from 0 give 2 pi - pi / 2 = 1.5 pi, and twenty
// give pi.
TEST_F(Items, TheCowIsHalfwayRoundInTwentyFrames) {
    Actor* cow = Place(TYPE_ITEM, ITEM_EXHIBIT_COW, 136.0, 152.0);
    for (int i = 0; i < 10; ++i) UpdateObject(cow);
    EXPECT_NEAR(cow->angle, 1.5 * pi, 1e-9);
    for (int i = 0; i < 10; ++i) UpdateObject(cow);
    EXPECT_NEAR(cow->angle, pi, 1e-9);
}

// Even with a nonzero vy, the update moves and turns nothing, leaves the age at 0 and sheds no
// glow.
TEST_F(Items, TheTunaAndThePortraitStandStill) {
    for (int kind : {ITEM_EXHIBIT_TUNA, ITEM_EXHIBIT_PORTRAIT}) {
        Actor* item = Place(TYPE_ITEM, kind, 136.0, 152.0);
        item->angle = 1.0;
        item->vy = 2.0;
        for (int i = 0; i < 30; ++i) UpdateObject(item);
        EXPECT_EQ(item->y, 152.0) << kind;
        EXPECT_EQ(item->vy, 2.0) << kind;
        EXPECT_EQ(item->angle, 1.0) << kind;
        EXPECT_EQ(item->stateTimer, 0) << kind;
    }
    EXPECT_EQ(glowPool.liveCount, 0);
}

TEST_F(Items, TheVictoryItemFallsSlowlyAndShedsOneGlowAFrameFromWhereItWas) {
    // Fourteen rows with only row 13 solid put the floor's top at 208, so the item lands at 201.
    // Each update sheds one glow at the point the item left, so glowPool grows by one a frame and
    // its Head sits at the previous y.
    SetGridForTest({"", "", "", "", "", "", "", "", "", "", "", "", "", "####################"});
    Actor* item = Place(TYPE_ITEM, ITEM_VICTORY, 264.0, 56.0);
    double y = item->y;
    int frames = 0;
    double largestDrop = 0.0;
    while (item->onGround == 0 && frames < 200) {
        UpdateObject(item);
        ++frames;
        EXPECT_EQ(glowPool.liveCount, frames);
        EXPECT_TRUE(IsRandomGlowAt(glowPool.Head(), 264.0, y)) << frames;
        largestDrop = std::max(largestDrop, item->y - y);
        y = item->y;
    }
    EXPECT_NEAR(largestDrop, VICTORY_FALL_CAP, 1e-9);
    EXPECT_EQ(item->y, 201.0);  // on the floor at row 13
    EXPECT_EQ(item->stateTimer, frames);
    // 0.3 a frame up to 2: six frames cover 6.3 px, 69 more 138, and the 76th lands.
    EXPECT_EQ(frames, 76);
}

TEST_F(Items, TheVictoryItemFlickersByTheLowBitsOfTheWordAfterItsGlow) {
    // Reseeding with the same value replays the draws the updates made, so each frame's glow speed
    // and flicker can be matched to them one for one.
    constexpr uint32_t seed = 4711;
    constexpr int frames = 200;
    SfmtSeed(seed);
    Actor* item = Place(TYPE_ITEM, ITEM_VICTORY, 264.0, 56.0);
    std::vector<int> shown;
    std::vector<double> glowSpeeds;
    for (int i = 0; i < frames; ++i) {
        UpdateItem(item);
        shown.push_back(item->frame);
        glowSpeeds.push_back(glowPool.Head()->speed);
    }
    // Each frame draws three reals for the glow, then one word for the flicker.
    SfmtSeed(seed);
    int ones = 0;
    for (int i = 0; i < frames; ++i) {
        double r1 = RandomUnit();
        RandomUnit();
        RandomUnit();
        uint32_t word = SfmtNextUint32();
        // The first real sets the glow's speed, from 1 to 8; the other two are drawn but not
        // checked.
        EXPECT_EQ(glowSpeeds[i], r1 * 7.0 + 1.0) << i;
        // The item shows only when the word's low two bits are both 0, one frame in four on
        // average, which the bounds below test loosely.
        EXPECT_EQ(shown[i], (word & 3) == 0 ? 1 : 0) << i;
        ones += shown[i];
    }
    EXPECT_GT(ones, 0);
    EXPECT_LT(ones, frames / 2);
}

}  // namespace
