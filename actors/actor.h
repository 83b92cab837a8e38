// The actor record every moving thing shares, the boxes it copies, the four fixed pools of
// 512 records with their walkers, the single actors outside the pools, and two geometry helpers.
#pragma once

constexpr int TYPE_PLAYER = 0;
constexpr int TYPE_HOSTILE = 1;
constexpr int TYPE_ITEM = 2;
constexpr int TYPE_EFFECT = 3;
constexpr int TYPE_SWORD = 6;

struct Box {
    int x, y, w, h;
};

// Each box is an offset from the actor's x and y to its top-left corner, plus a width and height.
// For example, playerHitBox spans x-4 to x+4 and y-4 to y+8.
extern const Box defaultBox;
extern const Box playerHitBox;
extern const Box objectHitBox;
extern const Box bulletDrawBox;
extern const Box cannonDrawBox;
extern const Box cannonHitBox;
extern const Box needleHitBox;
extern const Box bossHitBox;
extern const Box bossDrawBox;
extern const Box swordDrawBox;
extern const Box awakenedSwordDrawBox;
extern const Box awakenedSwordHitBox;

struct Actor {
    // inUse holds the slot for as long as the record is linked. Setting alive to zero only marks
    // the record; the pool's Sweep then unlinks it and clears inUse, and only after that may
    // FindFree reuse the slot.
    int inUse;
    int alive;
    int type;
    int kind;
    double x, y;
    double vx, vy;
    double speed;
    double angle;
    int hp;
    int maxHp;
    int state;
    int stateTimer;
    Box hitBox;
    Box drawBox;
    int hurtTimer;
    int frame;
    int animCounter;
    int facing;
    int onGround;
    int shielded;
    int dyingTimer;
    int cleared;
    int airFrames;
    int flyMode;
    int awakened;
    double glowSize;
    int actionTimer;
    int aiCounter;
    int swingVariant;
    int poseScript;
    int poseStep;
    int poseTimer;
    int swingQueued;
    double volleyAngle;
    double spin;
    Actor* next;
};

constexpr int ACTOR_POOL_CAPACITY = 512;

// Spawn takes the lowest free slot, zeroes it and pushes it on the front of the list. It returns
// nullptr once all 512 slots are linked, so every walk goes newest first.
class ActorPool {
   public:
    ActorPool();
    void Reset();
    Actor* FindFree();
    Actor* Spawn();
    void Sweep();
    Actor* Head() const { return head; }
    void ForEach(void (*fn)(Actor*));

    int capacity;
    Actor records[ACTOR_POOL_CAPACITY];
    Actor* head;
    // Raised by Spawn and lowered by Sweep, so it also counts dead records that have not been
    // swept yet.
    int liveCount;
};

extern ActorPool glowPool;
extern ActorPool objectPool;
extern ActorPool puffPool;
extern ActorPool debrisPool;

constexpr int TRAIL_LENGTH = 20;
extern Actor playerActor;
extern Actor swordActor;
extern Actor swordTrail[TRAIL_LENGTH];
extern Actor bossActor;

void ResetActorPools();

void UpdatePuffsAndDebris();
void UpdateBossAndObjects();
void UpdateGlows();
void DrawBossAndObjects();
void DrawGlows();
void DrawPuffsAndDebris();

// Returns 0.0 when either argument is zero or NaN; otherwise it returns std::atan2(y, x).
double SafeAtan2(double y, double x);
double Distance(double x1, double y1, double x2, double y2);
