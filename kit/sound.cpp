// The kit's sound room: opening the mixer (falling back to SDL's silent dummy driver when there
// is no usable sound device), the fixed table of sound handles, each a whole decoded file with
// its own group of mixer channels ("voices") taken in turn, and starting, halting and asking
// after them.
//
// Loading a sound reads its file whole into memory, once, and checks those bytes: a regular file
// within the size limit, of a kind we play, whose decoded form fits the limit of one sound and
// what is left of the budget of all sounds. The same bytes are kept for the decoding, and freed
// when it ends; while the files waiting for it pass a limit, a load waits for the decoder to
// catch up, so that hand-made files at their limit do not pile up in memory. The decoding is
// left to a thread of this room, which decodes the sounds in load order into buffers of exactly the size the check found, so the first frame does not wait for five music
// tracks, and the mixer is only ever handed samples of its own form. A start of a sound still
// waiting for its decoding has that sound decoded next and waits for it, but no longer than a
// frame can spare: a start that the decoding outlasts is kept, and the decoder plays it as soon
// as the sound is decoded (a halt forgets it). A sound that cannot be decoded stays mute, with
// one line saying so.
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kit/data_files.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/kit_seam.h"
#include "kit/sound_decode.h"

namespace {

constexpr int MAX_SOUNDS = 128;
constexpr int MAX_CHANNELS = 384;
constexpr int MAX_VOICES = 16;
constexpr int MIX_BUFFER_SAMPLES = 1024;
constexpr int PATH_SIZE = 1024;
constexpr int REASON_SIZE = 256;
// The most a frame waits for sound decodings, all its starts together: less than a frame's
// 25 ms, so that the frame's own work still fits.
constexpr int64_t FRAME_WAIT_NS = 20 * 1000000LL;
constexpr size_t DECODER_STACK_BYTES = 4 * 1024 * 1024;
// The most bytes of files kept waiting for their decodings: three files at their limit. The
// shipped files, 2.5 MB in all, never come near.
constexpr int64_t KEPT_FILES_LIMIT = 3 * KIT_SOUND_FILE_LIMIT;

// Where a sound's decoding stands. Only the decoder moves a sound on from SOUND_WAITING.
enum SoundState : int {
    SOUND_WAITING,  // checked, not yet decoded
    SOUND_READY,    // decoded: chunk holds it
    SOUND_MUTE,     // no mixer, or the decoding failed: starts are counted, nothing plays
};

struct SoundSlot {
    std::atomic<int> state{SOUND_MUTE};
    Mix_Chunk* chunk = nullptr;  // written by the decoder before state becomes SOUND_READY
    uint8_t* samples = nullptr;  // the chunk's samples, which the mixer does not own
    KitDataBytes file;           // the checked file's bytes, until the decoder is done with them
    KitSoundCheck check;         // its kind and decoded size
    bool taken = false;          // the decoder has begun it (under the decoder's lock)
    int keptChannel = -1;        // a start the decoding outlasted (under the decoder's lock)
    int keptLoops = 0;
    char path[PATH_SIZE] = "";  // for the line of a failed decoding
    int firstChannel = 0;
    int voices = 0;
    int nextVoice = 0;
    int starts = 0;
};

// The decoding thread and what it shares with the main thread: all under `lock`, but for
// `cancel`, which the decoding looks at between its pieces.
struct Decoder {
    std::mutex lock;
    std::condition_variable work;     // the decoder waits here for sounds, or to stop
    std::condition_variable decoded;  // the main thread waits here for a decoding to end
    SDL_Thread* thread = nullptr;     // an SDL thread: SDL frees what it keeps for it at its end
    bool running = false;
    bool stop = false;
    int queued = 0;                   // sounds handed to the decoder: slots 0 to queued - 1
    int next = 0;                     // every slot before it has been taken
    int wanted = -1;                  // a sound the game waits for, taken before the others
    int keptStarts = 0;               // sounds with a start kept for the end of their decoding
    int64_t keptFileBytes = 0;        // of the files of sounds not yet decoded
    bool gated = false;               // the seam holds the decoder before each decoding
    bool stalled = false;             // ... even for a sound the game waits for
    bool atGate = false;              // the decoder stands held there now
    int stoppedDecodings = 0;         // decodings a shut-down stopped
    std::atomic<bool> cancel{false};  // stops the decoding under way
    char programName[256] = "";       // for its lines, copied at start (the title may change)
};

SoundSlot sounds[MAX_SOUNDS];
int soundCount = 0;
int channelsUsed = 0;
int64_t decodedBytesTaken = 0;  // of the budget of all sounds, by the sounds loaded so far
int64_t frameWaitLeftNs = 0;    // what the frame being made may still wait for decodings
bool mixerOpen = false;
// Never destroyed: a program that ends without ending the kit must not have its exit wait on
// a condition variable the decoder still waits on.
Decoder& decoder = *new Decoder;

// ---- Opening the mixer ---------------------------------------------------------------------

// libasound's error lines: with no sound card it writes eight of them while SDL tries to open
// one, before the game's own line says it plays silently.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Quietens libasound, when it is there, for the rest of the process. SDL loads the same
// library (a second dlopen gives the one already loaded), so its errors go here too.
void QuietenAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(ErrorHandler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr) set(SilentAlsaError);
    // Left loaded: unloading it would take the handler away.
}

bool OpenMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // Exactly the form the sounds are decoded to: SDL converts for the device if it must.
    if (Mix_OpenAudioDevice(KIT_SOUND_RATE, AUDIO_S16SYS, KIT_SOUND_CHANNELS, MIX_BUFFER_SAMPLES,
                            nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// The real device when there is one; otherwise SDL's dummy driver, which plays in silence but
// keeps time, so the game runs the same without a sound card.
bool OpenMixerOrDummy() {
    QuietenAlsa();
    if (OpenMixer()) return true;
    KitReport("no usable sound device, playing silently", SDL_GetError());
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    char saved[64] = "";
    if (previous != nullptr) SDL_strlcpy(saved, previous, sizeof saved);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const bool opened = OpenMixer();
    if (previous != nullptr) {
        setenv("SDL_AUDIODRIVER", saved, 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
    if (!opened) KitReport("cannot start even the silent sound driver", SDL_GetError());
    return opened;
}

// ---- The decoder ---------------------------------------------------------------------------

// Writes one line on standard error in a single write, so it never splits a line another
// thread writes (the frame trace).
void WriteLine(const char* path, const char* reason) {
    char line[PATH_SIZE + REASON_SIZE + 320];
    int n = std::snprintf(line, sizeof line, "%s: cannot decode %s: %s; it stays silent\n",
                          decoder.programName, path, reason);
    if (n <= 0) return;
    if (n >= static_cast<int>(sizeof line)) n = sizeof line - 1;
    const ssize_t written = write(STDERR_FILENO, line, static_cast<size_t>(n));
    (void)written;
}

bool ShutDownAsked(void*) {
    return decoder.cancel.load(std::memory_order_acquire);
}

// Decodes a checked file's bytes into a buffer of the size its check found and frees them: the
// chunk, or null with the reason written when no sound came out of it (none when it was stopped).
Mix_Chunk* Decode(KitDataBytes* file, const KitSoundCheck& check, uint8_t** samples,
                  KitSoundDecoding* result, char* reason, size_t reasonSize) {
    *samples = nullptr;
    if (check.failure[0] == '\0' && check.decodedBytes > 0) {
        *samples = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(check.decodedBytes)));
    }
    int64_t written = 0;
    if (*samples == nullptr && check.failure[0] == '\0' && check.decodedBytes > 0) {
        std::snprintf(reason, reasonSize, "not enough memory for %lld bytes",
                      static_cast<long long>(check.decodedBytes));
        *result = KIT_SOUND_UNDECODABLE;
    } else {
        *result = KitDecodeSound(file->bytes, file->size, check, *samples, &written, ShutDownAsked,
                                 nullptr, reason, reasonSize);
    }
    KitFreeDataBytes(file);
    Mix_Chunk* chunk = nullptr;
    if (*result == KIT_SOUND_DECODED) {
        // A file that said it was longer than it decoded gives back the rest.
        if (written < check.decodedBytes) {
            void* smaller = std::realloc(*samples, static_cast<size_t>(written));
            if (smaller != nullptr) *samples = static_cast<uint8_t*>(smaller);
        }
        chunk = Mix_QuickLoad_RAW(*samples, static_cast<Uint32>(written));
        if (chunk == nullptr) {
            std::snprintf(reason, reasonSize, "%s", Mix_GetError());
            *result = KIT_SOUND_UNDECODABLE;
        }
    }
    if (chunk == nullptr) {
        std::free(*samples);
        *samples = nullptr;
    }
    return chunk;
}

// The game waits for a sound that is not decoded yet: a held decoder goes on until it is.
bool WantedWaiting() {
    return decoder.wanted >= 0 &&
           sounds[decoder.wanted].state.load(std::memory_order_acquire) == SOUND_WAITING;
}

// The sound the decoder takes next: the one the game waits for, then one with a start kept,
// else the first not taken.
int NextToDecode() {
    if (decoder.wanted >= 0 && !sounds[decoder.wanted].taken) return decoder.wanted;
    if (decoder.keptStarts > 0) {
        for (int i = decoder.next; i < decoder.queued; ++i) {
            if (!sounds[i].taken && sounds[i].keptChannel >= 0) return i;
        }
    }
    while (decoder.next < decoder.queued && sounds[decoder.next].taken) ++decoder.next;
    return decoder.next < decoder.queued ? decoder.next : -1;
}

void DecodeOne(SoundSlot& slot, std::unique_lock<std::mutex>& hold) {
    slot.taken = true;
    KitDataBytes file = slot.file;
    slot.file = KitDataBytes{};
    if (decoder.running) {
        // The seam's hold: the decoder stands here, at the start of a decoding, until let go,
        // or until the game waits for a sound (unless stalled) or the kit shuts down.
        decoder.atGate = decoder.gated || decoder.stalled;
        decoder.decoded.notify_all();
        decoder.work.wait(hold, [] {
            return decoder.stop || (!decoder.stalled && (!decoder.gated || WantedWaiting()));
        });
        decoder.atGate = false;
    }
    hold.unlock();
    char reason[REASON_SIZE] = "";
    uint8_t* samples = nullptr;
    KitSoundDecoding result = KIT_SOUND_UNDECODABLE;
    const auto fileBytes = static_cast<int64_t>(file.size);
    Mix_Chunk* chunk = Decode(&file, slot.check, &samples, &result, reason, sizeof reason);
    if (result == KIT_SOUND_UNDECODABLE) WriteLine(slot.path, reason);
    hold.lock();
    decoder.keptFileBytes -= fileBytes;
    slot.chunk = chunk;
    slot.samples = samples;
    slot.state.store(chunk != nullptr ? SOUND_READY : SOUND_MUTE, std::memory_order_release);
    if (slot.keptChannel >= 0) {
        if (chunk != nullptr) Mix_PlayChannel(slot.keptChannel, chunk, slot.keptLoops);
        slot.keptChannel = -1;
        --decoder.keptStarts;
    }
    if (result == KIT_SOUND_STOPPED) ++decoder.stoppedDecodings;
    decoder.decoded.notify_all();
}

int SDLCALL DecodeSounds(void*) {
    std::unique_lock<std::mutex> hold(decoder.lock);
    for (;;) {
        decoder.work.wait(hold, [] { return decoder.stop || NextToDecode() >= 0; });
        if (decoder.stop) return 0;
        DecodeOne(sounds[NextToDecode()], hold);
    }
}

void StartDecoder() {
    decoder.stop = false;
    decoder.queued = 0;
    decoder.next = 0;
    decoder.wanted = -1;
    decoder.keptStarts = 0;
    decoder.keptFileBytes = 0;
    decoder.stoppedDecodings = 0;
    decoder.cancel.store(false);
    SDL_strlcpy(decoder.programName, ProgramName(), sizeof decoder.programName);
    decoder.running = true;
    // A stack of a known size: libvorbis sorts each codebook on it (under 1 MB for the
    // codebooks the check lets through), whatever the system's default for threads.
    decoder.thread =
        SDL_CreateThreadWithStackSize(DecodeSounds, "sound decoder", DECODER_STACK_BYTES, nullptr);
    // Without a thread the sounds are decoded as they load.
    if (decoder.thread == nullptr) decoder.running = false;
}

void StopDecoder() {
    if (!decoder.running) return;
    {
        std::lock_guard<std::mutex> hold(decoder.lock);
        decoder.stop = true;
        decoder.cancel.store(true, std::memory_order_release);
    }
    decoder.work.notify_all();
    SDL_WaitThread(decoder.thread, nullptr);
    decoder.thread = nullptr;
    decoder.running = false;
    decoder.gated = false;
    decoder.stalled = false;
}

// Hands a checked file to the decoder, or decodes it here when there is no decoder thread.
void QueueDecoding(int sound) {
    SoundSlot& slot = sounds[sound];
    if (!decoder.running) {
        std::unique_lock<std::mutex> hold(decoder.lock);
        DecodeOne(slot, hold);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(decoder.lock);
        decoder.queued = sound + 1;
    }
    decoder.work.notify_one();
}

// Waits until the decoder is done with the sound (READY or MUTE), having it taken next.
void WaitUntilDecoded(int sound) {
    SoundSlot& slot = sounds[sound];
    if (slot.state.load(std::memory_order_acquire) != SOUND_WAITING) return;
    std::unique_lock<std::mutex> hold(decoder.lock);
    decoder.wanted = sound;
    decoder.work.notify_all();
    decoder.decoded.wait(
        hold, [&slot] { return slot.state.load(std::memory_order_acquire) != SOUND_WAITING; });
    decoder.wanted = -1;
}

// What a frame may wait for decodings in all: the seam's choice in tests (none: no bound).
int64_t FrameWaitLimitNs() {
    if (!kitSeam.enabled) return FRAME_WAIT_NS;
    return kitSeam.soundStartWaitMs < 0 ? -1 : kitSeam.soundStartWaitMs * 1000000LL;
}

// Waits, before a file of `bytes` is kept for the decoding of sound `sound`, until the files
// kept before it leave room for it, having the decoder take them in load order; false, at once,
// when the player asks to quit meanwhile.
bool MakeRoomForFile(int sound, int64_t bytes) {
    std::unique_lock<std::mutex> hold(decoder.lock);
    for (int i = 0; i < sound && decoder.keptFileBytes + bytes > KEPT_FILES_LIMIT; ++i) {
        SoundSlot& slot = sounds[i];
        const auto decoded = [&slot] {
            return slot.state.load(std::memory_order_acquire) != SOUND_WAITING;
        };
        while (!decoded()) {
            decoder.wanted = i;
            decoder.work.notify_all();
            if (decoder.decoded.wait_for(hold, std::chrono::milliseconds(50), decoded)) break;
            hold.unlock();
            const bool quit = KitQuitAsked();
            hold.lock();
            if (quit) {
                decoder.wanted = -1;
                return false;
            }
        }
        decoder.wanted = -1;
    }
    return true;
}

// Waits for the decoding of a sound a start asks for, as long as the frame can spare: while
// a start is already kept the decoder is behind, and no start waits on it. When the decoding
// outlasts the wait, the start (on `channel`, `loops`) is kept for the decoder to play. True
// when the sound is decoded now.
bool AwaitDecoding(int sound, int channel, int loops) {
    SoundSlot& slot = sounds[sound];
    const auto decoded = [&slot] {
        return slot.state.load(std::memory_order_acquire) != SOUND_WAITING;
    };
    if (decoded()) return true;
    std::unique_lock<std::mutex> hold(decoder.lock);
    const int64_t limit = FrameWaitLimitNs();
    const int64_t wait = decoder.keptStarts > 0 ? 0 : limit < 0 ? -1 : frameWaitLeftNs;
    if (!decoded() && wait != 0) {
        decoder.wanted = sound;
        decoder.work.notify_all();
        if (wait < 0) {
            decoder.decoded.wait(hold, decoded);
        } else {
            const auto begun = std::chrono::steady_clock::now();
            decoder.decoded.wait_for(hold, std::chrono::nanoseconds(wait), decoded);
            const auto waited = std::chrono::steady_clock::now() - begun;
            frameWaitLeftNs = std::max<int64_t>(
                0, frameWaitLeftNs -
                       std::chrono::duration_cast<std::chrono::nanoseconds>(waited).count());
        }
    }
    if (decoded()) {
        if (decoder.wanted == sound) decoder.wanted = -1;
        return true;
    }
    if (slot.keptChannel < 0) ++decoder.keptStarts;
    slot.keptChannel = channel;
    slot.keptLoops = loops;
    decoder.work.notify_all();
    return false;
}

// Forgets a start kept for the end of a decoding; true when there was one.
bool ForgetKeptStart(SoundSlot& slot) {
    std::lock_guard<std::mutex> hold(decoder.lock);
    if (slot.keptChannel < 0) return false;
    slot.keptChannel = -1;
    --decoder.keptStarts;
    return true;
}

bool HasKeptStart(const SoundSlot& slot) {
    std::lock_guard<std::mutex> hold(decoder.lock);
    return slot.keptChannel >= 0;
}

int VoicesPlaying(const SoundSlot& slot) {
    int playing = 0;
    for (int v = 0; v < slot.voices; ++v) {
        if (Mix_Playing(slot.firstChannel + v) != 0) ++playing;
    }
    return playing;
}

SoundSlot* FindSound(int sound) {
    if (!kitSystem.started || sound < 0 || sound >= soundCount) return nullptr;
    return &sounds[sound];
}

// Nothing of a sound can play before its decoding: its voices are only ever given its chunk.
bool MayBePlaying(const SoundSlot& slot) {
    return slot.state.load(std::memory_order_acquire) == SOUND_READY;
}

// Checks a sound file's bytes and takes its decoded size from the budget of all sounds; false
// with the reason recorded when it is refused.
bool CheckSoundFile(const KitDataBytes& file, KitSoundCheck* check) {
    char reason[REASON_SIZE];
    if (!KitCheckSound(file.bytes, file.size, KIT_SOUND_DECODED_LIMIT, check, reason,
                       sizeof reason)) {
        KitSetDataFileFailure(reason);
        return false;
    }
    if (decodedBytesTaken + check->decodedBytes > KIT_SOUNDS_DECODED_BUDGET) {
        std::snprintf(reason, sizeof reason, "would take the sounds decoded past %lld bytes",
                      static_cast<long long>(KIT_SOUNDS_DECODED_BUDGET));
        KitSetDataFileFailure(reason);
        return false;
    }
    decodedBytesTaken += check->decodedBytes;
    return true;
}

}  // namespace

void KitSoundStart() {
    soundCount = 0;
    channelsUsed = 0;
    decodedBytesTaken = 0;
    frameWaitLeftNs = FrameWaitLimitNs();
    mixerOpen = OpenMixerOrDummy();
    if (!mixerOpen) return;
    Mix_AllocateChannels(MAX_CHANNELS);
    StartDecoder();
}

void KitSoundEnd() {
    StopDecoder();
    if (mixerOpen) Mix_HaltChannel(-1);
    for (int i = 0; i < soundCount; ++i) {
        SoundSlot& slot = sounds[i];
        if (slot.chunk != nullptr) Mix_FreeChunk(slot.chunk);
        std::free(slot.samples);
        KitFreeDataBytes(&slot.file);
        slot.chunk = nullptr;
        slot.samples = nullptr;
        slot.taken = false;
        slot.keptChannel = -1;
        slot.state.store(SOUND_MUTE);
    }
    soundCount = 0;
    channelsUsed = 0;
    decodedBytesTaken = 0;
    if (mixerOpen) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mixerOpen = false;
    }
}

void KitSoundFrameShown() {
    frameWaitLeftNs = FrameWaitLimitNs();
}

int ReadSoundFile(const char* path, int voices, int /*unused*/) {
    KitSetDataFileFailure("");
    if (!kitSystem.started || path == nullptr || soundCount >= MAX_SOUNDS) return -1;
    if (voices < 1) voices = 1;
    if (voices > MAX_VOICES) voices = MAX_VOICES;
    if (channelsUsed + voices > MAX_CHANNELS) return -1;
    SoundSlot& slot = sounds[soundCount];
    ResolveGamePath(path, slot.path, sizeof slot.path);
    char reason[REASON_SIZE];
    KitDataBytes file;
    if (!KitLoadDataFile(slot.path, KIT_SOUND_FILE_LIMIT, &file, reason, sizeof reason)) return -1;
    if (!CheckSoundFile(file, &slot.check)) {
        KitFreeDataBytes(&file);
        return -1;
    }
    slot.chunk = nullptr;
    slot.samples = nullptr;
    slot.taken = false;
    slot.keptChannel = -1;
    slot.firstChannel = channelsUsed;
    slot.voices = voices;
    slot.nextVoice = 0;
    slot.starts = 0;
    const int sound = soundCount++;
    channelsUsed += voices;
    if (!mixerOpen) {
        KitFreeDataBytes(&file);
        slot.state.store(SOUND_MUTE);
        return sound;
    }
    // Quitting, the game plays no more: the sound is left mute.
    if (!MakeRoomForFile(sound, static_cast<int64_t>(file.size))) {
        KitFreeDataBytes(&file);
        slot.state.store(SOUND_MUTE);
        return sound;
    }
    {
        std::lock_guard<std::mutex> hold(decoder.lock);
        decoder.keptFileBytes += static_cast<int64_t>(file.size);
        slot.file = file;
    }
    slot.state.store(SOUND_WAITING);
    QueueDecoding(sound);
    return sound;
}

int StartSound(int sound, int playType, int /*fromStart*/) {
    SoundSlot* slot = FindSound(sound);
    if (slot == nullptr) return -1;
    KitSeamNoteSoundCall(slot->path, playType);
    ++slot->starts;
    if (slot->state.load(std::memory_order_acquire) == SOUND_MUTE) return 0;
    // Each start takes the next voice in turn, so a start beyond the last voice restarts the
    // one started longest ago.
    const int channel = slot->firstChannel + slot->nextVoice;
    slot->nextVoice = (slot->nextVoice + 1) % slot->voices;
    const int loops = playType == PLAY_LOOP ? -1 : 0;
    if (!AwaitDecoding(sound, channel, loops)) return 0;  // kept for the end of its decoding
    if (!MayBePlaying(*slot)) return 0;
    return Mix_PlayChannel(channel, slot->chunk, loops) == channel ? 0 : -1;
}

int HaltSound(int sound) {
    SoundSlot* slot = FindSound(sound);
    if (slot == nullptr) return -1;
    KitSeamNoteSoundCall(slot->path, -1);
    ForgetKeptStart(*slot);
    if (!MayBePlaying(*slot)) return 0;
    for (int v = 0; v < slot->voices; ++v) Mix_HaltChannel(slot->firstChannel + v);
    return 0;
}

int KitSeamVoicesPlaying(int sound) {
    const SoundSlot* slot = FindSound(sound);
    if (slot == nullptr || !MayBePlaying(*slot)) return 0;
    return VoicesPlaying(*slot);
}

// A start kept for the end of a decoding counts as playing: the game halts it as it would a
// playing sound, and does not start it again. The decoder turns a kept start into a playing
// voice under its lock, so both are read under it: never between the two.
int IsSoundPlaying(int sound) {
    const SoundSlot* slot = FindSound(sound);
    if (slot == nullptr) return 0;
    std::lock_guard<std::mutex> hold(decoder.lock);
    if (slot->keptChannel >= 0) return 1;
    return MayBePlaying(*slot) && VoicesPlaying(*slot) > 0 ? 1 : 0;
}

int KitSeamStartCount(int sound) {
    const SoundSlot* slot = FindSound(sound);
    return slot == nullptr ? 0 : slot->starts;
}

bool KitSeamSoundDecoded(int sound) {
    const SoundSlot* slot = FindSound(sound);
    return slot != nullptr && slot->state.load(std::memory_order_acquire) != SOUND_WAITING;
}

bool KitSeamSoundStartKept(int sound) {
    const SoundSlot* slot = FindSound(sound);
    return slot != nullptr && HasKeptStart(*slot);
}

int KitSeamStoppedDecodings() {
    std::lock_guard<std::mutex> hold(decoder.lock);
    return decoder.stoppedDecodings;
}

void KitSeamWaitForSounds() {
    for (int i = 0; i < soundCount; ++i) WaitUntilDecoded(i);
}

void KitSeamHoldSoundDecoder(bool hold) {
    {
        std::lock_guard<std::mutex> guard(decoder.lock);
        decoder.gated = hold;
    }
    decoder.work.notify_all();
}

void KitSeamStallSoundDecoder(bool stall) {
    {
        std::lock_guard<std::mutex> guard(decoder.lock);
        decoder.stalled = stall;
    }
    decoder.work.notify_all();
}

bool KitSeamWaitForHeldDecoder() {
    std::unique_lock<std::mutex> hold(decoder.lock);
    if (!decoder.running || !(decoder.gated || decoder.stalled)) return false;
    decoder.decoded.wait(hold, [] { return decoder.atGate || decoder.stop; });
    return decoder.atGate;
}
