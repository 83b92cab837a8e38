// The five scenes and the stage flow: the scene update and draw the frame loop calls once each
// per frame, the start and restart of a stage, the stage-select code of the title screen and
// the ending's update.
#pragma once

constexpr int FADE_STEPS = 5;           // frames of the fade-in when play begins
constexpr int INTRO_HOLD_FRAMES = 40;   // after these, Z or X held starts play from the intro
constexpr int INTRO_AUTO_FRAMES = 150;  // after these, play starts by itself
constexpr int LAST_STAGE_INDEX = 8;
constexpr int STAGE_SELECT_CODE_LENGTH = 6;  // five keys and the end mark

extern int helpShown;   // 1 while the title screen shows the help picture
extern int endingDone;  // 1 once the ending's credits have scrolled out
extern const int stageSelectSequence[STAGE_SELECT_CODE_LENGTH];

void UpdateScene();
void DrawScene();
void StartStage();
void CheckStageSelectCode();
void UpdateEndingScene();
