// Test support for the stage objects, their contacts and their drawing: a guard that puts back
// every piece of shared state these tests touch, a shortcut that places an object with its
// kind's boxes, and readers of the message log and the glow pool.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/effects.h"
#include "actors/spawn.h"
#include "flow/game_state.h"
#include "shell/assets.h"
#include "shell/event_timers.h"
#include "shell/keys.h"
#include "shell/sound_effects.h"
#include "shell/text.h"
#include "stage/cell_events.h"
#include "stage/stage.h"

// Saves the game's shared state when made and puts it back when gone, so a test leaves the
// pools, the player, the stage, the timers, the log and the image and sound slots as it found
// them.
class SharedStateGuard {
   public:
    SharedStateGuard() : saved_(std::make_unique<Saved>()) {
        Saved& s = *saved_;
        s.game = gameState;
        s.stage = stageState;
        std::memcpy(s.cells, cellGrid, sizeof cellGrid);
        std::memcpy(s.timers, eventTimers, sizeof eventTimers);
        std::memcpy(s.log, messageLog, sizeof messageLog);
        std::memcpy(s.sign, signLines, sizeof signLines);
        std::memcpy(s.keys, keyStates, sizeof keyStates);
        std::memcpy(s.sprites, spriteHandles, sizeof spriteHandles);
        std::memcpy(s.sounds, soundEffects, sizeof soundEffects);
        s.player = playerActor;
        s.sword = swordActor;
        std::memcpy(s.trail, swordTrail, sizeof swordTrail);
        s.boss = bossActor;
        s.glows = glowPool;
        s.objects = objectPool;
        s.puffs = puffPool;
        s.debris = debrisPool;
        s.glowImage = glowImage;
        s.colour = currentColour;
    }
    ~SharedStateGuard() {
        const Saved& s = *saved_;
        gameState = s.game;
        stageState = s.stage;
        std::memcpy(cellGrid, s.cells, sizeof cellGrid);
        std::memcpy(eventTimers, s.timers, sizeof eventTimers);
        std::memcpy(messageLog, s.log, sizeof messageLog);
        std::memcpy(signLines, s.sign, sizeof signLines);
        std::memcpy(keyStates, s.keys, sizeof keyStates);
        std::memcpy(spriteHandles, s.sprites, sizeof spriteHandles);
        std::memcpy(soundEffects, s.sounds, sizeof soundEffects);
        playerActor = s.player;
        swordActor = s.sword;
        std::memcpy(swordTrail, s.trail, sizeof swordTrail);
        bossActor = s.boss;
        // Each pool goes back into its own object, so its links point at its own records again.
        glowPool = s.glows;
        objectPool = s.objects;
        puffPool = s.puffs;
        debrisPool = s.debris;
        glowImage = s.glowImage;
        currentColour = s.colour;
    }
    SharedStateGuard(const SharedStateGuard&) = delete;
    SharedStateGuard& operator=(const SharedStateGuard&) = delete;

   private:
    struct Saved {
        GameState game;
        StageState stage;
        int cells[MAP_ROWS][MAP_COLUMNS];
        EventTimer timers[EVENT_TIMER_COUNT];
        MessageLogEntry log[MESSAGE_LOG_CAPACITY];
        char sign[SIGN_LINE_COUNT][SIGN_LINE_SIZE];
        KeyState keys[KEY_COUNT];
        int sprites[SPRITE_SET_COUNT][SPRITES_PER_SET];
        int sounds[SOUND_EFFECT_SLOTS];
        Actor player, sword, trail[TRAIL_LENGTH], boss;
        ActorPool glows, objects, puffs, debris;
        int glowImage;
        int colour;
    };
    std::unique_ptr<Saved> saved_;
};

// A stage object spawned as the game spawns it (the kind's boxes and speed), or the test fails.
inline Actor* Place(int type, int kind, double x, double y) {
    Actor* o = SpawnObject(x, y, type, kind);
    EXPECT_NE(o, nullptr);
    return o;
}

struct LogLine {
    int colour;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

// The active lines of the message log from the top down, that is oldest first.
inline std::vector<LogLine> LogLines() {
    std::vector<const MessageLogEntry*> active;
    for (const MessageLogEntry& e : messageLog) {
        if (e.active) active.push_back(&e);
    }
    std::sort(active.begin(), active.end(),
              [](const MessageLogEntry* a, const MessageLogEntry* b) { return a->y < b->y; });
    std::vector<LogLine> lines;
    for (const MessageLogEntry* e : active) lines.push_back({e->colour, e->text});
    return lines;
}

inline std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    for (const LogLine& line : LogLines()) texts.push_back(line.text);
    return texts;
}

// The live glows, oldest first.
inline std::vector<const Actor*> Glows() {
    std::vector<const Actor*> glows;
    for (const Actor* g = glowPool.Head(); g != nullptr; g = g->next) glows.push_back(g);
    std::reverse(glows.begin(), glows.end());
    return glows;
}

// A glow of SpawnGlow with no speed: the big flash of a pick-up or a destroyed hostile.
inline bool IsStillGlow(const Actor* g, double x, double y, double size) {
    return g->x == x && g->y == y && g->speed == 0.0 && g->glowSize == size;
}

// A glow of SpawnRandomGlow: from the point, speed 1 to 8, size 10 to 13.
inline bool IsRandomGlowAt(const Actor* g, double x, double y) {
    return g->x == x && g->y == y && g->speed >= 1.0 && g->speed <= 8.0 && g->glowSize >= 10.0 &&
           g->glowSize <= 13.0;
}
