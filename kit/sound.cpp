// The kit's sound room: opening the mixer (falling back to SDL's silent dummy driver when there
// is no usable sound device), the fixed table of sound handles, each a whole decoded file with
// its own group of mixer channels ("voices") taken in turn, and starting, halting and asking
// after them.
//
// Loading a sound only checks its file: a regular file within the size limit, with the header
// of a kind we play. The decoding is left to a thread of this room, which decodes the sounds in
// load order, so the first frame does not wait for five music tracks. A start of a sound still
// waiting for its decoding has that sound decoded next and waits for it alone, so it still
// starts on the frame that asks. A sound that cannot be decoded stays mute, with one line
// saying so.
#include <SDL_mixer.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kit/data_files.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/kit_seam.h"

namespace {

constexpr int MAX_SOUNDS = 128;
constexpr int MAX_CHANNELS = 384;
constexpr int MAX_VOICES = 16;
constexpr int MIX_RATE = 44100;
constexpr int MIX_BUFFER_SAMPLES = 1024;
constexpr int PATH_SIZE = 1024;
constexpr int REASON_SIZE = 256;
constexpr int MAX_WAVE_CHUNKS = 64;    // a format and a data chunk come early in any real file
constexpr int MP3_SYNC_SEARCH = 4096;  // bytes after the ID3 tag searched for a frame header

// Where a sound's decoding stands. Only the decoder moves a sound on from SOUND_WAITING.
enum SoundState : int {
    SOUND_WAITING,  // checked, not yet decoded
    SOUND_READY,    // decoded: chunk holds it
    SOUND_MUTE,     // no mixer, or the decoding failed: starts are counted, nothing plays
};

struct SoundSlot {
    std::atomic<int> state{SOUND_MUTE};
    Mix_Chunk* chunk = nullptr;  // written by the decoder before state becomes SOUND_READY
    SDL_RWops* file = nullptr;   // the checked file, until the decoder takes it
    bool taken = false;          // the decoder has begun it (under the decoder's lock)
    char path[PATH_SIZE] = "";   // for the line of a failed decoding
    int firstChannel = 0;
    int voices = 0;
    int nextVoice = 0;
    int starts = 0;
};

// The decoding thread and what it shares with the main thread: all under `lock`, but for
// `cancel`, which the decoder's reads look at.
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
    bool gated = false;               // the seam holds the decoder before each decoding
    bool atGate = false;              // the decoder stands held there now
    std::atomic<bool> cancel{false};  // makes the rest of the file being decoded read as its end
    char programName[256] = "";       // for its lines, copied at start (the title may change)
};

SoundSlot sounds[MAX_SOUNDS];
int soundCount = 0;
int channelsUsed = 0;
bool mixerOpen = false;
// Never destroyed: a program that ends without ending the kit must not have its exit wait on
// a condition variable the decoder still waits on.
Decoder& decoder = *new Decoder;

bool OpenMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(MIX_RATE, MIX_DEFAULT_FORMAT, 2, MIX_BUFFER_SAMPLES) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// The real device when there is one; otherwise SDL's dummy driver, which plays in silence but
// keeps time, so the game runs the same without a sound card.
bool OpenMixerOrDummy() {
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

// ---- Checking a file's header --------------------------------------------------------------

uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads up to `size` bytes at `offset`; how many it read.
size_t ReadAt(SDL_RWops* file, Sint64 offset, void* out, size_t size) {
    if (SDL_RWseek(file, offset, RW_SEEK_SET) != offset) return 0;
    return SDL_RWread(file, out, 1, size);
}

// A RIFF WAVE file with a whole format chunk (at least one channel, a sample rate) followed by
// the start of a data chunk.
bool IsWaveFile(SDL_RWops* file, Sint64 size) {
    uint8_t head[12];
    if (ReadAt(file, 0, head, sizeof head) != sizeof head) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    bool format = false;
    Sint64 at = 12;
    for (int i = 0; i < MAX_WAVE_CHUNKS; ++i) {
        uint8_t chunk[8];
        if (ReadAt(file, at, chunk, sizeof chunk) != sizeof chunk) return false;
        const uint32_t length = Le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) return format;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fields[16];
            if (length < sizeof fields || at + 8 + length > size) return false;
            if (ReadAt(file, at + 8, fields, sizeof fields) != sizeof fields) return false;
            const int channels = fields[2] | fields[3] << 8;
            if (channels == 0 || Le32(fields + 4) == 0) return false;
            format = true;
        }
        at += 8 + static_cast<Sint64>(length) + (length & 1);
    }
    return false;
}

// An Ogg stream whose first page begins with a Vorbis identification header.
bool IsOggVorbisFile(SDL_RWops* file) {
    uint8_t page[27];
    if (ReadAt(file, 0, page, sizeof page) != sizeof page) return false;
    const bool beginsStream = (page[5] & 0x02) != 0;
    if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0 || !beginsStream || page[26] == 0) {
        return false;
    }
    uint8_t packet[7];
    return ReadAt(file, 27 + page[26], packet, sizeof packet) == sizeof packet &&
           std::memcmp(packet, "\x01vorbis", 7) == 0;
}

// An MPEG audio frame header: the sync bits, and no reserved version, layer, bit rate or
// sample rate.
bool IsMpegFrameHeader(const uint8_t* h) {
    return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && ((h[1] >> 3) & 3) != 1 &&
           ((h[1] >> 1) & 3) != 0 && (h[2] >> 4) != 15 && ((h[2] >> 2) & 3) != 3;
}

// An MP3: a frame header at the start, or soon after an ID3v2 tag.
bool IsMp3File(SDL_RWops* file) {
    uint8_t head[10];
    const size_t got = ReadAt(file, 0, head, sizeof head);
    Sint64 at = 0;
    if (got == sizeof head && std::memcmp(head, "ID3", 3) == 0) {
        if (((head[6] | head[7] | head[8] | head[9]) & 0x80) != 0) return false;
        const Sint64 tagSize = head[6] << 21 | head[7] << 14 | head[8] << 7 | head[9];
        const bool footer = (head[5] & 0x10) != 0;
        at = 10 + tagSize + (footer ? 10 : 0);
    } else {
        return got >= 4 && IsMpegFrameHeader(head);
    }
    uint8_t window[MP3_SYNC_SEARCH];
    const size_t read = ReadAt(file, at, window, sizeof window);
    for (size_t i = 0; i + 4 <= read; ++i) {
        if (IsMpegFrameHeader(window + i)) return true;
    }
    return false;
}

// A sound file of a kind we play, judged by its headers alone; leaves the file at its start.
bool IsSoundFile(SDL_RWops* file) {
    const Sint64 size = SDL_RWsize(file);
    const bool sound = IsWaveFile(file, size) || IsOggVorbisFile(file) || IsMp3File(file);
    SDL_RWseek(file, 0, RW_SEEK_SET);
    return sound;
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

// The decoder reads its file through these, so that a shut-down mid-decode makes the rest of
// the file read as its end and the decoding stops soon.
SDL_RWops* Inner(SDL_RWops* outer) {
    return static_cast<SDL_RWops*>(outer->hidden.unknown.data1);
}
Sint64 SDLCALL OuterSize(SDL_RWops* outer) {
    return SDL_RWsize(Inner(outer));
}
Sint64 SDLCALL OuterSeek(SDL_RWops* outer, Sint64 offset, int whence) {
    return SDL_RWseek(Inner(outer), offset, whence);
}
size_t SDLCALL OuterRead(SDL_RWops* outer, void* out, size_t size, size_t count) {
    if (decoder.cancel.load(std::memory_order_acquire)) return 0;
    return SDL_RWread(Inner(outer), out, size, count);
}
size_t SDLCALL OuterWrite(SDL_RWops*, const void*, size_t, size_t) {
    return 0;
}
int SDLCALL OuterClose(SDL_RWops* outer) {
    const int closed = SDL_RWclose(Inner(outer));
    SDL_FreeRW(outer);
    return closed;
}

SDL_RWops* CancellableFile(SDL_RWops* file) {
    SDL_RWops* outer = SDL_AllocRW();
    if (outer == nullptr) return file;
    outer->size = OuterSize;
    outer->seek = OuterSeek;
    outer->read = OuterRead;
    outer->write = OuterWrite;
    outer->close = OuterClose;
    outer->hidden.unknown.data1 = file;
    return outer;
}

// Decodes a checked file whole into a chunk of the mixer's format and closes it; null with the
// reason written when no sound came out of it.
Mix_Chunk* DecodeWhole(SDL_RWops* file, char* reason, size_t reasonSize) {
    Mix_Chunk* chunk = Mix_LoadWAV_RW(file, 1);  // WAVE, Ogg Vorbis and MP3, told apart by content
    if (chunk == nullptr) {
        std::snprintf(reason, reasonSize, "%s", Mix_GetError());
        return nullptr;
    }
    if (chunk->alen == 0) {
        Mix_FreeChunk(chunk);
        std::snprintf(reason, reasonSize, "no sound in it");
        return nullptr;
    }
    return chunk;
}

// The game waits for a sound that is not decoded yet: a held decoder goes on until it is.
bool WantedWaiting() {
    return decoder.wanted >= 0 &&
           sounds[decoder.wanted].state.load(std::memory_order_acquire) == SOUND_WAITING;
}

// The sound the decoder takes next: the one the game waits for, else the first not taken.
int NextToDecode() {
    if (decoder.wanted >= 0 && !sounds[decoder.wanted].taken) return decoder.wanted;
    while (decoder.next < decoder.queued && sounds[decoder.next].taken) ++decoder.next;
    return decoder.next < decoder.queued ? decoder.next : -1;
}

void DecodeOne(SoundSlot& slot, std::unique_lock<std::mutex>& hold) {
    slot.taken = true;
    SDL_RWops* file = slot.file;
    slot.file = nullptr;
    if (decoder.running) {
        // The seam's hold: the decoder stands here, at the start of a decoding, until let go,
        // or until the game waits for a sound or the kit shuts down.
        decoder.atGate = decoder.gated;
        decoder.decoded.notify_all();
        decoder.work.wait(hold, [] { return !decoder.gated || decoder.stop || WantedWaiting(); });
        decoder.atGate = false;
    }
    hold.unlock();
    char reason[REASON_SIZE] = "";
    Mix_Chunk* chunk = DecodeWhole(file, reason, sizeof reason);
    const bool cancelled = decoder.cancel.load(std::memory_order_acquire);
    if (chunk == nullptr && !cancelled) WriteLine(slot.path, reason);
    hold.lock();
    slot.chunk = chunk;
    slot.state.store(chunk != nullptr ? SOUND_READY : SOUND_MUTE, std::memory_order_release);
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
    decoder.cancel.store(false);
    SDL_strlcpy(decoder.programName, ProgramName(), sizeof decoder.programName);
    decoder.running = true;
    decoder.thread = SDL_CreateThread(DecodeSounds, "sound decoder", nullptr);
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

SoundSlot* FindSound(int sound) {
    if (!kitSystem.started || sound < 0 || sound >= soundCount) return nullptr;
    return &sounds[sound];
}

// The decoded sound, or null when it is mute; a sound still waiting is decoded first.
Mix_Chunk* ReadyChunk(int sound) {
    WaitUntilDecoded(sound);
    return sounds[sound].state.load(std::memory_order_acquire) == SOUND_READY ? sounds[sound].chunk
                                                                              : nullptr;
}

// Nothing of a sound can play before its decoding: its voices are only ever given its chunk.
bool MayBePlaying(const SoundSlot& slot) {
    return slot.state.load(std::memory_order_acquire) == SOUND_READY;
}

}  // namespace

void KitSoundStart() {
    soundCount = 0;
    channelsUsed = 0;
    mixerOpen = OpenMixerOrDummy();
    if (!mixerOpen) return;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    Mix_AllocateChannels(MAX_CHANNELS);
    StartDecoder();
}

void KitSoundEnd() {
    StopDecoder();
    if (mixerOpen) Mix_HaltChannel(-1);
    for (int i = 0; i < soundCount; ++i) {
        SoundSlot& slot = sounds[i];
        if (slot.chunk != nullptr) Mix_FreeChunk(slot.chunk);
        if (slot.file != nullptr) SDL_RWclose(slot.file);
        slot.chunk = nullptr;
        slot.file = nullptr;
        slot.taken = false;
        slot.state.store(SOUND_MUTE);
    }
    soundCount = 0;
    channelsUsed = 0;
    if (mixerOpen) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mixerOpen = false;
    }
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
    SDL_RWops* file = KitOpenDataFile(slot.path, KIT_SOUND_FILE_LIMIT, reason, sizeof reason);
    if (file == nullptr) return -1;
    if (!IsSoundFile(file)) {
        KitSetDataFileFailure("not a sound file this game can read");
        SDL_RWclose(file);
        return -1;
    }
    slot.chunk = nullptr;
    slot.taken = false;
    slot.firstChannel = channelsUsed;
    slot.voices = voices;
    slot.nextVoice = 0;
    slot.starts = 0;
    const int sound = soundCount++;
    channelsUsed += voices;
    if (!mixerOpen) {
        SDL_RWclose(file);
        slot.state.store(SOUND_MUTE);
        return sound;
    }
    slot.file = CancellableFile(file);
    slot.state.store(SOUND_WAITING);
    QueueDecoding(sound);
    return sound;
}

int StartSound(int sound, int playType, int /*fromStart*/) {
    SoundSlot* slot = FindSound(sound);
    if (slot == nullptr) return -1;
    ++slot->starts;
    Mix_Chunk* chunk = ReadyChunk(sound);
    if (chunk == nullptr) return 0;
    // Each start takes the next voice in turn, so a start beyond the last voice restarts the
    // one started longest ago.
    const int channel = slot->firstChannel + slot->nextVoice;
    slot->nextVoice = (slot->nextVoice + 1) % slot->voices;
    const int loops = playType == PLAY_LOOP ? -1 : 0;
    return Mix_PlayChannel(channel, chunk, loops) == channel ? 0 : -1;
}

int HaltSound(int sound) {
    SoundSlot* slot = FindSound(sound);
    if (slot == nullptr) return -1;
    if (!MayBePlaying(*slot)) return 0;
    for (int v = 0; v < slot->voices; ++v) Mix_HaltChannel(slot->firstChannel + v);
    return 0;
}

int KitSeamVoicesPlaying(int sound) {
    const SoundSlot* slot = FindSound(sound);
    if (slot == nullptr || !MayBePlaying(*slot)) return 0;
    int playing = 0;
    for (int v = 0; v < slot->voices; ++v) {
        if (Mix_Playing(slot->firstChannel + v) != 0) ++playing;
    }
    return playing;
}

int IsSoundPlaying(int sound) {
    return KitSeamVoicesPlaying(sound) > 0 ? 1 : 0;
}

int KitSeamStartCount(int sound) {
    const SoundSlot* slot = FindSound(sound);
    return slot == nullptr ? 0 : slot->starts;
}

bool KitSeamSoundDecoded(int sound) {
    const SoundSlot* slot = FindSound(sound);
    return slot != nullptr && slot->state.load(std::memory_order_acquire) != SOUND_WAITING;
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

bool KitSeamWaitForHeldDecoder() {
    std::unique_lock<std::mutex> hold(decoder.lock);
    if (!decoder.running || !decoder.gated) return false;
    decoder.decoded.wait(hold, [] { return decoder.atGate || decoder.stop; });
    return decoder.atGate;
}
