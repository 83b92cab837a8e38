// The player's request to quit: a closed window, SIGTERM and SIGINT are one question for the
// work of start-up, answered at once for a signal and from the window's events at most every
// 5 ms of the kit's clock; a quit during start-up ends the process within the quit watch's
// grace even when the work under way never asks; every hint is set before the sound starts.
#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/kit/kit_test_support.h"

namespace {

using kit_test::KitTest;

using KitQuit = KitTest;

SDL_Event UserEvent() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    return event;
}

int QueuedUserEvents() {
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT);
}

TEST_F(KitQuit, AClosedWindowIsHeardAtMostEveryFiveMillisecondsAndLeavesOtherEventsQueued) {
    EXPECT_EQ(QuitRequested(), 0);  // looks at the events: the clock starts from here
    SDL_Event other = UserEvent();
    ASSERT_EQ(SDL_PushEvent(&other), 1);
    KitSeamRequestClose();
    EXPECT_EQ(QuitRequested(), 0);
    KitSeamAdvanceClock(4);
    EXPECT_EQ(QuitRequested(), 0);
    KitSeamAdvanceClock(1);
    EXPECT_EQ(QuitRequested(), 1);
    EXPECT_EQ(QuitRequested(), 1);  // and stays asked
    EXPECT_EQ(QueuedUserEvents(), 1) << "the question takes no event";
    EXPECT_NE(ProcessMessage(), 0);
}

// The kit's handler is given back at the end; a signal the game was started ignoring stays
// ignored.
TEST_F(KitQuit, SigtermAndSigintAreAQuitHeardAtOnce) {
    for (const int sig : {SIGTERM, SIGINT}) {
        EndMediaSystem();
        KitSeamEnable();
        ASSERT_EQ(InitMediaSystem(), 0);
        ASSERT_EQ(ProcessMessage(), 0);
        EXPECT_EQ(QuitRequested(), 0);
        ASSERT_EQ(raise(sig), 0);  // the test is still running: the kit took it
        EXPECT_EQ(QuitRequested(), 1) << sig;
        EXPECT_NE(ProcessMessage(), 0) << sig;
        EndMediaSystem();
        struct sigaction after {};
        ASSERT_EQ(sigaction(sig, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, SIG_DFL) << sig;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGINT, &ignore, &before), 0);
    KitSeamEnable();
    ASSERT_EQ(InitMediaSystem(), 0);
    ASSERT_EQ(raise(SIGINT), 0);
    EXPECT_EQ(QuitRequested(), 0);
    EXPECT_EQ(ProcessMessage(), 0);
    EndMediaSystem();
    struct sigaction after {};
    ASSERT_EQ(sigaction(SIGINT, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);

    // A program that told SDL to take no signals keeps them (a fuzzer sets its own later).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    KitSeamEnable();
    ASSERT_EQ(InitMediaSystem(), 0);
    for (const int sig : {SIGTERM, SIGINT}) {
        ASSERT_EQ(sigaction(sig, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, SIG_DFL) << sig;
    }
}

// The main thread stands in work that never asks: the quit watch ends the process, as a
// normal end (status 0), not by the signal.
TEST(KitQuitDeathTest, AQuitDuringStartUpEndsTheProcessWhenTheWorkDoesNotStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int sig : {SIGTERM, SIGINT}) {
        EXPECT_EXIT(
            {
                KitSeamEnable();
                KitSeamRunQuitWatch(true);
                if (InitMediaSystem() != 0) _exit(3);
                raise(sig);
                for (;;) pause();
            },
            ::testing::ExitedWithCode(0), "")
            << sig;
    }
    // A closed window heard by the work asking counts the same.
    EXPECT_EXIT(
        {
            KitSeamEnable();
            KitSeamRunQuitWatch(true);
            if (InitMediaSystem() != 0) _exit(3);
            KitSeamRequestClose();
            if (QuitRequested() != 1) _exit(4);
            for (;;) pause();
        },
        ::testing::ExitedWithCode(0), "");
}

// Paused for want of the focus, the game still hears a quit signal: the quit watch passes it on
// as an event, which ends the wait.
TEST(KitQuitWhilePaused, ASignalEndsTheWaitForTheFocus) {
    KitSeamEnable();
    KitSeamRunQuitWatch(true);
    KitSeamPauseWithoutFocus(true);
    ASSERT_EQ(InitMediaSystem(), 0);
    ASSERT_EQ(ProcessMessage(), 0);  // the first frame: start-up is over
    for (const Uint8 change : {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST}) {
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.event = change;
        ASSERT_EQ(SDL_PushEvent(&focus), 1);
    }
    std::atomic<bool> rescued{false};
    std::thread player([&] {
        while (!KitSeamWaitingForFocus()) std::this_thread::yield();
        kill(getpid(), SIGTERM);
        // Only when the wait does not end: so that a failure does not hang the tests.
        for (int i = 0; i < 2000 && KitSeamWaitingForFocus(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (KitSeamWaitingForFocus()) {
            rescued = true;
            KitSeamRequestClose();
        }
    });
    EXPECT_NE(ProcessMessage(), 0);
    player.join();
    EXPECT_FALSE(rescued) << "the signal did not end the wait";
    KitSeamPauseWithoutFocus(false);
    EndMediaSystem();
}

// SDL's audio thread reads hints from the sound's start: none may be set after it.
std::vector<std::pair<std::string, bool>> hintsSet;

void SDLCALL NoteHint(void* name, const char*, const char*, const char* value) {
    if (value != nullptr) {
        hintsSet.emplace_back(static_cast<const char*>(name), SDL_WasInit(SDL_INIT_AUDIO) != 0);
    }
}

TEST(KitStart, EveryHintIsSetBeforeTheSoundStarts) {
    const char* const hints[] = {SDL_HINT_NO_SIGNAL_HANDLERS, SDL_HINT_RENDER_SCALE_QUALITY,
                                 SDL_HINT_FRAMEBUFFER_ACCELERATION,
                                 SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS};
    KitSeamEnable();
    KitSeamUseDevicePad(true);  // input starts as in the game
    hintsSet.clear();
    // SDL drops the callbacks with every hint when it quits.
    for (const char* hint : hints) SDL_AddHintCallback(hint, NoteHint, const_cast<char*>(hint));
    hintsSet.clear();
    ASSERT_EQ(InitMediaSystem(), 0);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    std::vector<std::pair<std::string, bool>> expected;
    for (const char* hint : hints) expected.emplace_back(hint, false);
    EXPECT_EQ(hintsSet, expected);
    EndMediaSystem();
}

}  // namespace
