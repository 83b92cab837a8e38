// The spine of the program: the screen configuration, the kit's start-up, the frame loop with
// its 25 ms pacing, the frame statistics behind the frame-rate line, and the program's end.
#include "shell/frame_loop.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "flow/scenes.h"
#include "kit/data_files.h"
#include "kit/kit.h"
#include "random/sfmt.h"
#include "shell/assets.h"
#include "shell/frame_trace.h"
#include "shell/keys.h"

int screenMode = SCREEN_MODE_WINDOW_X2;

namespace {

constexpr int CONFIG_LINE_SIZE = 1024;
constexpr int PATH_SIZE = 4096;
constexpr int ASSET_FAILURE_EXIT_CODE = 1;

// Mode 1 draws each frame here and stretches it onto the 640x480 back buffer.
int workImage = -1;

// The pacing point of the previous frame; the first frame has none and is not delayed.
uint32_t frameStartTick = 0;
bool havePacingPoint = false;

int frameCounter = 0;
uint32_t lastFrameTick = 0;
int frameTimes[FPS_WINDOW];
int frameTimesFilled = 0;  // slots holding a real frame time, at most FPS_WINDOW
int frameMsAverage = 0;
double fpsValue = 0.0;
int frameMsShown = 0;

uint32_t ReadClock() {
    return static_cast<uint32_t>(GetMilliClock(0));
}

// A line counts when it starts with "S:" and a digit 0 to 3; the rest of it is ignored.
bool ParseScreenModeLine(const char* line, int* mode) {
    if (line[0] != 'S' || line[1] != ':') return false;
    if (line[2] < '0' || line[2] > '3') return false;
    *mode = line[2] - '0';
    return true;
}

void ApplyScreenSettings() {
    switch (screenMode) {
        case SCREEN_MODE_WINDOW_640:
            ChangeWindowMode(1);
            SetScreenMode(640, 480, 16, 60);
            break;
        case SCREEN_MODE_FULL:
            // The kit starts full screen unless told otherwise.
            SetScreenMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, 60);
            break;
        default:
            ChangeWindowMode(1);
            if (screenMode == SCREEN_MODE_WINDOW_X2) SetWindowScale(2.0);
            SetScreenMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, 60);
            break;
    }
}

// The asset loader has already named the file that failed; the kit goes down and the program
// ends with a failure code, never with the code of a normal end. A loading stopped because the
// player asked to quit ends as a quit does.
[[noreturn]] void ShutdownAfterFailedLoad() {
    if (QuitRequested()) ShutdownAndExit();
    EndMediaSystem();
    std::exit(ASSET_FAILURE_EXIT_CODE);
}

}  // namespace

// Sleeps until FRAME_PERIOD_MS have passed since the previous pacing point, then takes the new
// one. Differences of the wrapping 32-bit clock are taken modulo 2^32.
void PaceFrame() {
    if (havePacingPoint) {
        uint32_t elapsed = ReadClock() - frameStartTick;
        if (elapsed < static_cast<uint32_t>(FRAME_PERIOD_MS)) {
            Sleep(static_cast<unsigned int>(FRAME_PERIOD_MS) - elapsed);
        }
    }
    frameStartTick = ReadClock();
    havePacingPoint = true;
}

void ReadScreenConfig() {
    screenMode = SCREEN_MODE_WINDOW_X2;
    char path[PATH_SIZE];
    ResolveGamePath("dats\\zscrcnf.txt", path, sizeof path);
    // Read bounded: an endless stream in its place must not hold up the start, and of a huge
    // file only the start is read.
    static char text[KIT_CONFIG_FILE_LIMIT];
    char reason[256];
    char shown[ShownNameSize(PATH_SIZE)];
    ShownName(path, shown, sizeof shown);
    const int64_t size = KitReadDataFile(path, text, sizeof text, reason, sizeof reason);
    if (size < 0) {
        // A missing file means the default mode; a refused one says why first.
        if (!KitDataFileMissing()) {
            std::fprintf(stderr, "%s: cannot read %s: %s; using the default screen mode\n",
                         GAME_NAME, shown, reason);
        }
        return;
    }
    if (reason[0] != '\0') std::fprintf(stderr, "%s: %s: %s\n", GAME_NAME, shown, reason);
    screenMode = ParseScreenConfig(text, static_cast<size_t>(size));
}

int ParseScreenConfig(const char* text, size_t size) {
    int chosen = SCREEN_MODE_WINDOW_X2;
    // A line longer than the buffer arrives in pieces; each piece is tested like a line.
    char line[CONFIG_LINE_SIZE];
    size_t position = 0;
    while (KitNextDataLine(text, size, &position, line, sizeof line)) {
        int mode;
        if (ParseScreenModeLine(line, &mode)) chosen = mode;
    }
    return chosen;
}

int StartGame() {
    ReadScreenConfig();
    ApplyScreenSettings();
    SetWindowTitle(GAME_NAME);
    SetLogFileFlag(0);
    if (InitMediaSystem() == -1) return -1;

    if (screenMode == SCREEN_MODE_WINDOW_640) {
        SetDrawableCreateFlag(1);
        workImage = MakeDrawableGraph(SCREEN_WIDTH, SCREEN_HEIGHT, 0);
        SetDrawableCreateFlag(0);
    }
    SfmtSeed(static_cast<uint32_t>(GetCalendarSeconds()));
    SelectDrawTarget(DRAW_TARGET_BACK);
    SetTextFace("ＭＳ 明朝", -1);
    SetTextSize(10);
    SetTextWeight(0);
    if (LoadAssets() == 0) ShutdownAfterFailedLoad();
    return 0;
}

void BeginFrameLoop() {
    havePacingPoint = false;
    frameStartTick = 0;
    frameCounter = 0;
    for (int& t : frameTimes) t = 0;
    frameTimesFilled = 0;
    frameMsAverage = 0;
    fpsValue = 0.0;
    frameMsShown = 0;
    // The first frame time runs from here, so the first average is made of real frame times.
    lastFrameTick = ReadClock();
}

int RunFramePass() {
    if (ProcessMessage() != 0) return 1;
    if (IsKeyDown(SCAN_ESCAPE)) return 1;

    if (screenMode == SCREEN_MODE_WINDOW_640) SelectDrawTarget(workImage);
    ClearDrawTarget();
    SampleInput();
    UpdateFrame();
    TraceFrame();
    DrawFrame();
    if (screenMode == SCREEN_MODE_WINDOW_640) {
        SelectDrawTarget(DRAW_TARGET_BACK);
        PutGraphStretched(0, 0, 640, 480, workImage, 0);
    }

    PaceFrame();
    frameCounter += 1;
    UpdateFrameStats();
    PresentBackBuffer();
    return 0;
}

void RunFrameLoop() {
    BeginFrameLoop();
    while (RunFramePass() == 0) {
    }
    ShutdownAndExit();
}

void UpdateFrame() {
    UpdateScene();
}

void DrawFrame() {
    DrawScene();
}

void UpdateFrameStats() {
    int slot = frameCounter % FPS_WINDOW;
    frameTimes[slot] = static_cast<int>(ReadClock() - lastFrameTick);
    lastFrameTick = ReadClock();
    if (frameTimesFilled < FPS_WINDOW) frameTimesFilled += 1;

    if (slot == FPS_WINDOW - 1) {
        int64_t sum = 0;
        for (int t : frameTimes) sum += t;
        // Slots not yet written hold no frame time and do not count.
        frameMsAverage = static_cast<int>(sum / frameTimesFilled);
    }
    if (frameMsAverage != 0) {
        fpsValue = 1000.0 / frameMsAverage;
        frameMsShown = frameMsAverage;
    }
}

double GetMeasuredFps() {
    return fpsValue;
}

int GetAverageFrameMs() {
    return frameMsShown;
}

void ShutdownAndExit() {
    EndMediaSystem();
    std::exit(0);
}
