// The scene update and draw of every frame, the stage start, the stage-select code and the
// ending's update. One branch per scene; the play scene's own frame and picture live in
// play_scene.cpp and play_draw.cpp, the other pictures in screens.cpp.
#include "flow/scenes.h"

#include <cstring>

#include "actors/actor.h"
#include "actors/player.h"
#include "flow/game_state.h"
#include "flow/play_draw.h"
#include "flow/play_scene.h"
#include "flow/screens.h"
#include "kit/kit.h"
#include "shell/assets.h"
#include "shell/event_timers.h"
#include "shell/frame_loop.h"
#include "shell/keys.h"
#include "shell/sound_effects.h"
#include "shell/text.h"
#include "stage/cell_events.h"
#include "stage/stage.h"

// It is toggled by C on the title screen. While it is 1, X does not start a game.
int helpShown = 0;
// Cleared in the ending's first two counts, so a value left from an earlier ending cannot let X
// through early. It is set by the ending's draw.
int endingDone = 0;
// The last entry, -1, marks the end of the code. Reaching it unlocks the stage choice.
const int stageSelectSequence[STAGE_SELECT_CODE_LENGTH] = {KEY_RIGHT, KEY_LEFT, KEY_Z,
                                                           KEY_RIGHT, KEY_LEFT, -1};

namespace {

const char* const BOSS_INTRO_SIGN =
    "《グレート・ポムリ》だ！！$ $あなたはこのモンスターを殺したい$という強い欲望を感じている……";

// Pressed reads a key's pressed flag, while Held reads its down flag.
bool Pressed(int key) {
    return keyStates[key].pressed != 0;
}
bool Held(int key) {
    return keyStates[key].down != 0;
}

void EnterScene(int scene) {
    gameState.scene = scene;
    gameState.sceneTimer = 0;
}

void UpdateSplashScene() {
    if (Pressed(KEY_Z) || Pressed(KEY_X)) EnterScene(SCENE_TITLE);
}

void UpdateTitleScene() {
    gameState.sceneTimer += 1;
    CheckStageSelectCode();
    // Left and right move the choice only after unlocking. Before that they are taken as keys of
    // the code.
    if (gameState.stageSelectUnlocked) {
        if (Pressed(KEY_LEFT)) {
            gameState.titleStageChoice -= 1;
        } else if (Pressed(KEY_RIGHT)) {
            gameState.titleStageChoice += 1;
        }
    }
    // The choice is clamped to the stages 0 to 8, so extra presses at either end do nothing.
    if (gameState.titleStageChoice > LAST_STAGE_INDEX)
        gameState.titleStageChoice = LAST_STAGE_INDEX;
    if (gameState.titleStageChoice < 0) gameState.titleStageChoice = 0;

    if (helpShown == 0 && Pressed(KEY_X)) {
        StopAllMusic();
        gameState.stageIndex = gameState.titleStageChoice;
        // StartStage moves to the intro. The lives are set after it, so they begin at START_LIVES
        // whatever the last game left.
        StartStage();
        gameState.lives = START_LIVES;
    }
    if (Pressed(KEY_C)) {
        if (helpShown == 1) {
            helpShown = 0;
            StopAllMusic();
        } else {
            helpShown = 1;
            SwitchMusic(MUSIC_HELP);
        }
    }
}

// The fade starts at FADE_STEPS. On a boss stage, the life bar fill and the open sign together
// freeze the world until both have ended.
void BeginPlay() {
    gameState.sceneTimer = 0;
    gameState.scene = SCENE_PLAY;
    PushMessage(COLOUR_YELLOW, "* Start! *");
    gameState.fadeCounter = FADE_STEPS;
    if (stageState.bossStage != 0) {
        StartEventTimer(EVENT_LIFEBAR_FILL);
        OpenSign(BOSS_INTRO_SIGN);
        SwitchMusic(MUSIC_BOSS);
    } else {
        SwitchMusic(MUSIC_STAGE);
    }
}

void UpdateIntroScene() {
    // The timer rises before the test, so held Z or X starts play from frame 41. Play starts by
    // itself at frame 151, and A starts it at once.
    gameState.sceneTimer += 1;
    bool held = Held(KEY_Z) || Held(KEY_X);
    if ((gameState.sceneTimer > INTRO_HOLD_FRAMES && held) ||
        gameState.sceneTimer > INTRO_AUTO_FRAMES || Pressed(KEY_A)) {
        BeginPlay();
    }
}

// The one key of the code this frame, later tests overriding earlier ones; -1 for none.
int StageSelectKeyThisFrame() {
    int key = -1;
    // UP and DOWN appear nowhere in the code, so pressing either only sends the code back to its
    // start.
    if (Pressed(KEY_UP)) key = KEY_UP;
    if (Pressed(KEY_DOWN)) key = KEY_DOWN;
    if (Pressed(KEY_LEFT)) key = KEY_LEFT;
    if (Pressed(KEY_RIGHT)) key = KEY_RIGHT;
    if (Pressed(KEY_Z)) key = KEY_Z;
    return key;
}

void DrawFadeIn() {
    if (gameState.fadeCounter <= 0) return;
    // The strength falls by one fifth per drawn frame: 255, 204, 153, 102, then 51. When the
    // counter reaches 0 the fade is off.
    int alpha = gameState.fadeCounter * 255 / FADE_STEPS;
    if (alpha > 0) {
        SetBlendState(BLEND_ALPHA, alpha > 255 ? 255 : alpha);
        PutBox(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, MakeColorValue(0, 0, 0), 1);
    }
    gameState.fadeCounter -= 1;
}

}  // namespace

void UpdateScene() {
    switch (gameState.scene) {
        case SCENE_SPLASH: UpdateSplashScene(); break;
        case SCENE_TITLE: UpdateTitleScene(); break;
        case SCENE_INTRO: UpdateIntroScene(); break;
        case SCENE_PLAY:
            // F8 leaves play for the title. It resets the code position so that a new code entry
            // starts from its first key.
            if (Pressed(KEY_F8)) {
                EnterScene(SCENE_TITLE);
                StopAllMusic();
                gameState.codePosition = 0;
                return;  // the F12 toggle is skipped in the frame of the return
            }
            UpdatePlayScene();
            break;
        case SCENE_ENDING: UpdateEndingScene(); break;
        default: break;
    }
    // F12 flips the frame-rate line on or off in every scene.
    if (Pressed(KEY_F12)) gameState.fpsShown = gameState.fpsShown == 0 ? 1 : 0;
}

void DrawScene() {
    switch (gameState.scene) {
        case SCENE_TITLE: DrawTitleScene(); break;
        case SCENE_PLAY: DrawPlayScene(); break;
        case SCENE_INTRO: DrawIntroScene(); break;
        case SCENE_SPLASH: DrawSplashScene(); break;
        case SCENE_ENDING: DrawEndingScene(); break;
        default: break;
    }
    DrawFpsLine();
    DrawFadeIn();
    // The frame-rate line and the fade lie over every scene. The blend is then reset so that later
    // draws start unblended.
    SetBlendState(BLEND_NONE, 0);
}

void StartStage() {
    gameState.scene = SCENE_INTRO;
    gameState.sceneTimer = 0;
    gameState.shakeAmplitude = 0;
    // The pools and the player are reset before the timers and the stage state.
    ResetActorPools();
    ClearMessageLog();
    ResetPlayerAndSword();
    StopEventTimer(EVENT_SIGN_OPEN);
    StopEventTimer(EVENT_SIGN_CLOSE);
    StopEventTimer(EVENT_PLAYER_DYING);
    StopEventTimer(EVENT_RETRY);
    // The whole stage state is zeroed before the map loads, so only what the load sets differs
    // from zero.
    std::memset(&stageState, 0, sizeof stageState);
    bossActor = Actor{};
    // HP is set after ResetPlayerAndSword, so every stage starts the player at PLAYER_START_HP.
    playerActor.maxHp = PLAYER_START_HP;
    playerActor.hp = PLAYER_START_HP;
    LoadStageMap(gameState.stageIndex);
}

void CheckStageSelectCode() {
    if (gameState.stageSelectUnlocked) return;
    int key = StageSelectKeyThisFrame();
    // Frames with no key keep the code's place. A wrong key returns to position 0 even if it is
    // the code's first key. For example, RIGHT LEFT RIGHT ends at 0, not 1.
    if (key != -1) {
        if (key == stageSelectSequence[gameState.codePosition]) {
            gameState.codePosition += 1;
        } else {
            gameState.codePosition = 0;
        }
    }
    // At position 5 the entry is -1, so unlocking happens there. The position cannot pass the end
    // of the table.
    if (stageSelectSequence[gameState.codePosition] == -1) {
        PlaySoundEffect(SE_BLOCKS_BLOWN);
        gameState.stageSelectUnlocked = 1;
    }
}

void UpdateEndingScene() {
    gameState.sceneTimer += 1;
    if (gameState.sceneTimer <= 2) endingDone = 0;
    // X leaves for the splash only once the credits have all scrolled by.
    if (endingDone && Pressed(KEY_X)) {
        StopAllMusic();
        EnterScene(SCENE_SPLASH);
    }
}
