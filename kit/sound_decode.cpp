// The kit's sound-decoding room: telling a sound file's kind from its headers, measuring its
// decoded length before anything is allocated for it (a WAVE from its format and data chunks,
// an Ogg Vorbis stream from the last granule position of each link, an MP3 by counting its
// frames), bounding what an Ogg Vorbis stream's headers make libvorbis build, and decoding it
// into the mixer's form in pieces: WAVE through SDL's loader, Ogg Vorbis through
// libvorbisfile, MP3 through libmpg123, each converted by an SDL audio stream.
#include "kit/sound_decode.h"

#include "kit/vorbis_headers.h"

#include <SDL.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

const char* const NOT_A_SOUND = "not a sound file this game can read";
constexpr int MAX_WAVE_CHUNKS = 64;    // a format and a data chunk come early in any real file
constexpr int MP3_SYNC_SEARCH = 4096;  // bytes after the ID3 tag searched for a frame header
// Output frames converted at a time: 64 KiB, a third of a second. The input of a piece is
// sized from it, so that no rate makes a piece large (a 1 Hz sound becomes 44100 frames a frame).
constexpr int64_t PIECE_FRAMES = 16384;
constexpr size_t DECODE_BUFFER_BYTES = 16384;  // what one read of a decoder gives at most

uint32_t Le16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}
uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Write(char* out, size_t size, const char* text) {
    if (out != nullptr && size > 0) std::snprintf(out, size, "%s", text);
}

// Reads up to `size` bytes at `offset`; how many it read.
size_t ReadAt(SDL_RWops* file, Sint64 offset, void* out, size_t size) {
    if (SDL_RWseek(file, offset, RW_SEEK_SET) != offset) return 0;
    size_t used = 0;
    while (used < size) {
        const size_t got = SDL_RWread(file, static_cast<uint8_t*>(out) + used, 1, size - used);
        if (got == 0) break;
        used += got;
    }
    return used;
}

// Frames of the mixer's rate that `frames` frames at `rate` become (rounded up: SDL's
// converter gives no more), saturated far above any limit.
int64_t OutputFrames(uint64_t frames, uint64_t rate) {
    const unsigned __int128 out =
        (static_cast<unsigned __int128>(frames) * KIT_SOUND_RATE + rate - 1) / rate;
    return out > (INT64_MAX >> 4) ? (INT64_MAX >> 4) : static_cast<int64_t>(out);
}

// Why samples of this form cannot be converted for the mixer, or false when they can.
bool UnplayableForm(int64_t rate, int64_t channels, char* failure, size_t size) {
    if (channels < 1 || channels > KIT_SOUND_CHANNEL_LIMIT) {
        std::snprintf(failure, size, "%lld channels, the kit plays 1 to %d",
                      static_cast<long long>(channels), KIT_SOUND_CHANNEL_LIMIT);
        return true;
    }
    if (rate < KIT_SOUND_LOWEST_RATE || rate > KIT_SOUND_HIGHEST_RATE) {
        std::snprintf(failure, size, "a sample rate of %lld Hz, the kit plays %lld to %lld Hz",
                      static_cast<long long>(rate), static_cast<long long>(KIT_SOUND_LOWEST_RATE),
                      static_cast<long long>(KIT_SOUND_HIGHEST_RATE));
        return true;
    }
    return false;
}

// ---- WAVE ----------------------------------------------------------------------------------

constexpr uint32_t WAVE_PCM = 0x0001;
constexpr uint32_t WAVE_MS_ADPCM = 0x0002;
constexpr uint32_t WAVE_FLOAT = 0x0003;
constexpr uint32_t WAVE_ALAW = 0x0006;
constexpr uint32_t WAVE_MULAW = 0x0007;
constexpr uint32_t WAVE_IMA_ADPCM = 0x0011;
constexpr uint32_t WAVE_EXTENSIBLE = 0xFFFE;

struct WaveFormat {
    uint32_t tag = 0;  // of the sub-format, for an extensible format chunk
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t blockAlign = 0;
    uint32_t bits = 0;
    int64_t dataBytes = 0;    // as far as the file holds them
    Sint64 dataLengthAt = 0;  // where the data chunk says its length
};

// A RIFF WAVE file with a whole format chunk (at least one channel, a sample rate) followed by
// the start of a data chunk.
bool ReadWaveFormat(SDL_RWops* file, Sint64 size, WaveFormat* wave) {
    uint8_t head[12];
    if (ReadAt(file, 0, head, sizeof head) != sizeof head) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    bool format = false;
    Sint64 at = 12;
    for (int i = 0; i < MAX_WAVE_CHUNKS; ++i) {
        uint8_t chunk[8];
        if (ReadAt(file, at, chunk, sizeof chunk) != sizeof chunk) return false;
        const uint32_t length = Le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            wave->dataBytes = std::min<Sint64>(length, size - (at + 8));
            wave->dataLengthAt = at + 4;
            return format;
        }
        // The first format chunk counts, as for SDL's loader.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !format) {
            uint8_t fields[40] = {};
            if (length < 16 || at + 8 + length > size) return false;
            const size_t wanted = std::min<size_t>(length, sizeof fields);
            if (ReadAt(file, at + 8, fields, wanted) != wanted) return false;
            wave->tag = Le16(fields);
            wave->channels = Le16(fields + 2);
            wave->rate = Le32(fields + 4);
            wave->blockAlign = Le16(fields + 12);
            wave->bits = Le16(fields + 14);
            // An extensible format names its real one in the first bytes of its sub-format.
            if (wave->tag == WAVE_EXTENSIBLE && wanted >= 26 && Le16(fields + 16) >= 10) {
                wave->tag = Le16(fields + 24);
            }
            if (wave->channels == 0 || wave->rate == 0) return false;
            format = true;
        }
        at += 8 + static_cast<Sint64>(length) + (length & 1);
    }
    return false;
}

// The frames SDL's WAVE loader makes of the data at most, and the bytes of each of its samples
// (24-bit ones come out as 32-bit, A-law, mu-law and ADPCM as 16-bit); false with the failure
// written for a format it does not decode.
bool MeasureWave(const WaveFormat& wave, int64_t* frames, int* sampleBytes, char* failure,
                 size_t size) {
    const int64_t channels = wave.channels;
    switch (wave.tag) {
        case WAVE_PCM:
        case WAVE_FLOAT:
        case WAVE_ALAW:
        case WAVE_MULAW: {
            const bool fits = wave.tag == WAVE_PCM
                                  ? wave.bits % 8 == 0 && wave.bits >= 8 && wave.bits <= 32
                              : wave.tag == WAVE_FLOAT ? wave.bits == 32
                                                       : wave.bits == 8;
            if (!fits) {
                std::snprintf(failure, size, "a WAVE of %u-bit samples in format 0x%04X", wave.bits,
                              wave.tag);
                return false;
            }
            const int64_t bytes = wave.bits / 8;
            *frames = wave.dataBytes / (bytes * channels);
            *sampleBytes = wave.tag == WAVE_ALAW || wave.tag == WAVE_MULAW ? 2
                           : bytes == 3                                    ? 4
                                        : static_cast<int>(bytes);
            return true;
        }
        case WAVE_MS_ADPCM:
        case WAVE_IMA_ADPCM: {
            if (wave.blockAlign == 0) {
                std::snprintf(failure, size, "an ADPCM WAVE of blocks of 0 bytes");
                return false;
            }
            // Four bits a sample after a block header that carries one or two samples itself.
            const int64_t blocks = (wave.dataBytes + wave.blockAlign - 1) / wave.blockAlign;
            *frames = blocks * (2 + 2 * static_cast<int64_t>(wave.blockAlign) / channels);
            *sampleBytes = 2;
            return true;
        }
        default:
            std::snprintf(failure, size, "WAVE format 0x%04X is not one the kit decodes", wave.tag);
            return false;
    }
}

// Fills in a WAVE's decoded size; false with the reason when it is over the limit, the WAVE
// loader's own buffer included.
bool CheckWave(const WaveFormat& wave, int64_t limit, KitSoundCheck* check, char* reason,
               size_t reasonSize) {
    int64_t frames = 0;
    int sampleBytes = 0;
    if (!MeasureWave(wave, &frames, &sampleBytes, check->failure, sizeof check->failure)) {
        return true;
    }
    const int64_t loaded = frames * wave.channels * sampleBytes;
    const int64_t outFrames = OutputFrames(static_cast<uint64_t>(frames), wave.rate);
    if (loaded > limit || outFrames > limit / KIT_SOUND_FRAME_BYTES) {
        std::snprintf(reason, reasonSize, "longer than %lld bytes decoded",
                      static_cast<long long>(limit));
        return false;
    }
    if (!UnplayableForm(wave.rate, wave.channels, check->failure, sizeof check->failure)) {
        check->decodedBytes = outFrames * KIT_SOUND_FRAME_BYTES;
    }
    return true;
}

// ---- Ogg Vorbis ----------------------------------------------------------------------------

constexpr size_t OGG_PAGE_HEADER = 27;
constexpr size_t OGG_READ_BYTES = 65536;
constexpr long VORBIS_ID_BYTES = 16;  // packet type, "vorbis", version, channels, rate
// One link of a chained stream, as libvorbisfile plays it: the first Vorbis stream of the link.
struct OggLink {
    bool vorbis = false;
    int serial = 0;
    int64_t channels = 0;
    int64_t rate = 0;
    int64_t lastGranule = 0;  // the samples of the stream, as its pages count them
    int headers = 0;          // of its three header packets, those read
    ogg_stream_state stream;  // gathers the header packets (while vorbis && headers < 3)
};

class OggWalk {
   public:
    OggWalk() = default;
    OggWalk(const OggWalk&) = delete;
    OggWalk& operator=(const OggWalk&) = delete;
    ~OggWalk() { EndLink(); }

    void Page(ogg_page* page) {
        if (ogg_page_bos(page) != 0) {
            if (!inHeaders_) EndLink();
            inHeaders_ = true;
            if (!link_.vorbis) BeginStream(page);
            return;
        }
        inHeaders_ = false;
        if (!link_.vorbis || ogg_page_serialno(page) != link_.serial) return;
        link_.lastGranule = std::max<int64_t>(link_.lastGranule, ogg_page_granulepos(page));
        if (link_.headers < 3) ReadHeaders(page);
    }

    void EndLink() {
        if (link_.vorbis) {
            if (link_.headers < 3) ogg_stream_clear(&link_.stream);
            if (formFailure[0] == '\0') {
                UnplayableForm(link_.rate, link_.channels, formFailure, sizeof formFailure);
            }
            if (link_.rate >= 1) {
                frames = std::min(frames + OutputFrames(static_cast<uint64_t>(link_.lastGranule),
                                                        static_cast<uint64_t>(link_.rate)),
                                  INT64_MAX >> 4);
            }
        }
        link_ = OggLink{};
    }

    bool Failed() const { return failure[0] != '\0'; }

    int64_t frames = 0;                            // at the mixer's rate, of the links ended so far
    char failure[KIT_SOUND_REASON_SIZE] = "";      // headers libvorbis must not be given
    char formFailure[KIT_SOUND_REASON_SIZE] = "";  // a link of a form the kit does not play

   private:
    // A beginning page: the link's stream when its first packet is a Vorbis identification.
    void BeginStream(ogg_page* page) {
        ogg_stream_init(&link_.stream, ogg_page_serialno(page));
        ogg_packet packet;
        if (ogg_stream_pagein(&link_.stream, page) == 0 &&
            ogg_stream_packetout(&link_.stream, &packet) == 1 && packet.bytes >= VORBIS_ID_BYTES &&
            std::memcmp(packet.packet, "\x01vorbis", 7) == 0) {
            link_.vorbis = true;
            link_.serial = ogg_page_serialno(page);
            link_.channels = packet.packet[11];
            link_.rate = Le32(packet.packet + 12);
            link_.headers = 1;
        } else {
            ogg_stream_clear(&link_.stream);
        }
    }

    // Gathers the comment and setup packets; the setup's codebooks must be within bounds.
    void ReadHeaders(ogg_page* page) {
        ogg_packet packet;
        if (ogg_stream_pagein(&link_.stream, page) != 0) return;
        while (link_.headers < 3) {
            const int out = ogg_stream_packetout(&link_.stream, &packet);
            if (out == 0) return;
            ++link_.headers;
            if (out != 1 || Failed()) continue;
            const auto* bytes = static_cast<const uint8_t*>(packet.packet);
            const size_t size = static_cast<size_t>(packet.bytes);
            if (link_.headers == 2) KitCheckVorbisComments(bytes, size, failure, sizeof failure);
            if (link_.headers == 3) KitCheckVorbisSetup(bytes, size, failure, sizeof failure);
        }
        ogg_stream_clear(&link_.stream);
    }

    OggLink link_;
    bool inHeaders_ = false;  // the beginning pages of a link come before any other page
};

// An Ogg stream whose first page begins with a Vorbis identification header.
bool IsOggVorbisFile(SDL_RWops* file) {
    uint8_t page[OGG_PAGE_HEADER];
    if (ReadAt(file, 0, page, sizeof page) != sizeof page) return false;
    const bool beginsStream = (page[5] & 0x02) != 0;
    if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0 || !beginsStream || page[26] == 0) {
        return false;
    }
    uint8_t packet[7];
    return ReadAt(file, OGG_PAGE_HEADER + page[26], packet, sizeof packet) == sizeof packet &&
           std::memcmp(packet, "\x01vorbis", 7) == 0;
}

// Walks every page of the file as libvorbisfile will find them (libogg's own paging, which
// skips what is no page), for each link's length and codebooks.
void WalkOggPages(SDL_RWops* file, OggWalk* walk) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    SDL_RWseek(file, 0, RW_SEEK_SET);
    for (;;) {
        char* buffer = ogg_sync_buffer(&sync, OGG_READ_BYTES);
        if (buffer == nullptr) break;
        const size_t got = SDL_RWread(file, buffer, 1, OGG_READ_BYTES);
        if (got == 0) break;
        ogg_sync_wrote(&sync, static_cast<long>(got));
        ogg_page page;
        int out;
        while ((out = ogg_sync_pageout(&sync, &page)) != 0) {
            if (out > 0) walk->Page(&page);
        }
        if (walk->Failed()) break;
    }
    walk->EndLink();
    ogg_sync_clear(&sync);
}

void CheckOggVorbis(SDL_RWops* file, int64_t limit, KitSoundCheck* check, char* reason,
                    size_t reasonSize, bool* fits) {
    OggWalk walk;
    WalkOggPages(file, &walk);
    *fits = true;
    if (walk.Failed()) {
        std::snprintf(check->failure, sizeof check->failure, "%s", walk.failure);
    } else if (walk.frames > limit / KIT_SOUND_FRAME_BYTES) {
        std::snprintf(reason, reasonSize, "longer than %lld bytes decoded",
                      static_cast<long long>(limit));
        *fits = false;
    } else if (walk.formFailure[0] != '\0') {
        std::snprintf(check->failure, sizeof check->failure, "%s", walk.formFailure);
    } else {
        check->decodedBytes = walk.frames * KIT_SOUND_FRAME_BYTES;
    }
}

// ---- MP3 -----------------------------------------------------------------------------------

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

mpg123_ssize_t Mp3Read(void* file, void* out, size_t size) {
    return static_cast<mpg123_ssize_t>(SDL_RWread(static_cast<SDL_RWops*>(file), out, 1, size));
}
off_t Mp3Seek(void* file, off_t offset, int whence) {
    return static_cast<off_t>(SDL_RWseek(static_cast<SDL_RWops*>(file), offset, whence));
}

// A decoder of the file, in 16-bit samples at the file's own rate and channels; ID3 tags are
// skipped unread, and the library says nothing on standard error. Null when it cannot begin.
mpg123_handle* OpenMp3(SDL_RWops* file, char* failure, size_t size) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    int error = MPG123_OK;
    mpg123_handle* mp3 = mpg123_new(nullptr, &error);
    if (mp3 == nullptr) {
        Write(failure, size, mpg123_plain_strerror(error));
        return nullptr;
    }
    mpg123_param(mp3, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
    mpg123_format_none(mp3);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(mp3, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    SDL_RWseek(file, 0, RW_SEEK_SET);
    if (mpg123_replace_reader_handle(mp3, Mp3Read, Mp3Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(mp3, file) != MPG123_OK) {
        Write(failure, size, mpg123_strerror(mp3));
        mpg123_delete(mp3);
        return nullptr;
    }
    return mp3;
}

// Counts the frames of the whole file (their headers only: nothing is decoded) for its length.
void CheckMp3(SDL_RWops* file, int64_t limit, KitSoundCheck* check, char* reason, size_t reasonSize,
              bool* fits) {
    *fits = true;
    mpg123_handle* mp3 = OpenMp3(file, check->failure, sizeof check->failure);
    if (mp3 == nullptr) return;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    off_t samples = -1;
    if (mpg123_getformat(mp3, &rate, &channels, &encoding) != MPG123_OK ||
        mpg123_scan(mp3) != MPG123_OK || (samples = mpg123_length(mp3)) < 0) {
        Write(check->failure, sizeof check->failure, mpg123_strerror(mp3));
    } else if (!UnplayableForm(rate, channels, check->failure, sizeof check->failure)) {
        const int64_t frames = OutputFrames(static_cast<uint64_t>(samples), rate);
        if (frames > limit / KIT_SOUND_FRAME_BYTES) {
            std::snprintf(reason, reasonSize, "longer than %lld bytes decoded",
                          static_cast<long long>(limit));
            *fits = false;
        } else {
            check->decodedBytes = frames * KIT_SOUND_FRAME_BYTES;
        }
    }
    mpg123_delete(mp3);
}

// ---- Conversion into the mixer's form ------------------------------------------------------

// Converts samples of one form after another into the output, a piece at a time, until the
// output is full or a stop is asked.
class Converter {
   public:
    Converter(uint8_t* out, int64_t capacity, KitSoundStopAsked stopAsked, void* context)
        : out_(out), capacity_(capacity), stopAsked_(stopAsked), context_(context) {}
    ~Converter() { Close(); }

    // Samples of this form come next (the ones before are converted to the end first).
    bool Begin(SDL_AudioFormat format, int channels, int rate, char* failure, size_t size) {
        Close();
        if (UnplayableForm(rate, channels, failure, size)) return false;
        stream_ = SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, AUDIO_S16SYS,
                                     KIT_SOUND_CHANNELS, KIT_SOUND_RATE);
        if (stream_ == nullptr) {
            Write(failure, size, SDL_GetError());
            return false;
        }
        frameBytes_ = SDL_AUDIO_BITSIZE(format) / 8 * channels;
        pieceFrames_ = std::max<int64_t>(1, PIECE_FRAMES * rate / KIT_SOUND_RATE);
        return true;
    }

    // The most bytes worth giving Put at once.
    size_t PieceBytes(size_t bufferBytes) const {
        const int64_t frames = std::min<int64_t>(pieceFrames_, bufferBytes / frameBytes_);
        return static_cast<size_t>(std::max<int64_t>(frames, 1) * frameBytes_);
    }

    // Converts `bytes` of samples; false when the output is full or a stop was asked.
    bool Put(const uint8_t* samples, size_t bytes) {
        if (stream_ == nullptr) return false;
        const size_t piece = static_cast<size_t>(pieceFrames_ * frameBytes_);
        for (size_t at = 0; at < bytes; at += piece) {
            if (Stopped() || Full()) return false;
            const size_t length = std::min(piece, bytes - at);
            if (SDL_AudioStreamPut(stream_, samples + at, static_cast<int>(length)) != 0) {
                return false;
            }
            Drain();
        }
        return !Stopped() && !Full();
    }

    // Converts what the last form left in the converter.
    void Close() {
        if (stream_ == nullptr) return;
        if (!Stopped() && SDL_AudioStreamFlush(stream_) == 0) Drain();
        SDL_FreeAudioStream(stream_);
        stream_ = nullptr;
    }

    bool Stopped() {
        if (!stopped_ && stopAsked_ != nullptr && stopAsked_(context_)) stopped_ = true;
        return stopped_;
    }
    bool Full() const { return written_ >= capacity_; }
    int64_t Written() const { return written_; }

   private:
    void Drain() {
        while (written_ < capacity_) {
            const int room = static_cast<int>(std::min<int64_t>(capacity_ - written_, 1 << 20));
            const int got = SDL_AudioStreamGet(stream_, out_ + written_, room);
            if (got <= 0) break;
            written_ += got;
        }
        // Whatever would pass the end of the output is let go.
        if (Full()) SDL_AudioStreamClear(stream_);
    }

    uint8_t* out_;
    int64_t capacity_;
    KitSoundStopAsked stopAsked_;
    void* context_;
    SDL_AudioStream* stream_ = nullptr;
    int64_t written_ = 0;
    int frameBytes_ = 1;
    int64_t pieceFrames_ = 1;
    bool stopped_ = false;
};

// The file as SDL's WAVE loader sees it: its data chunk says no more than the file holds, for
// the loader allocates what the chunk says before it reads (a 100-byte file saying 2.7 GB).
struct WaveView {
    SDL_RWops* file;
    Sint64 lengthAt;
    uint8_t length[4];
};

Sint64 SDLCALL WaveViewSize(SDL_RWops* view) {
    return SDL_RWsize(static_cast<WaveView*>(view->hidden.unknown.data1)->file);
}
Sint64 SDLCALL WaveViewSeek(SDL_RWops* view, Sint64 offset, int whence) {
    return SDL_RWseek(static_cast<WaveView*>(view->hidden.unknown.data1)->file, offset, whence);
}
size_t SDLCALL WaveViewRead(SDL_RWops* view, void* out, size_t size, size_t count) {
    const WaveView& wave = *static_cast<WaveView*>(view->hidden.unknown.data1);
    const Sint64 at = SDL_RWtell(wave.file);
    const size_t got = SDL_RWread(wave.file, out, size, count);
    auto* bytes = static_cast<uint8_t*>(out);
    for (int i = 0; i < 4; ++i) {
        const Sint64 offset = wave.lengthAt + i - at;
        if (offset >= 0 && offset < static_cast<Sint64>(got * size)) bytes[offset] = wave.length[i];
    }
    return got;
}
size_t SDLCALL WaveViewWrite(SDL_RWops*, const void*, size_t, size_t) {
    return 0;
}
int SDLCALL WaveViewClose(SDL_RWops*) {
    return 0;
}

void DecodeWave(SDL_RWops* file, Converter* converter, char* failure, size_t size) {
    WaveFormat format;
    if (!ReadWaveFormat(file, SDL_RWsize(file), &format)) {
        Write(failure, size, NOT_A_SOUND);
        return;
    }
    WaveView wave = {file, format.dataLengthAt, {}};
    for (int i = 0; i < 4; ++i) wave.length[i] = static_cast<uint8_t>(format.dataBytes >> (8 * i));
    SDL_RWops view{};
    view.size = WaveViewSize;
    view.seek = WaveViewSeek;
    view.read = WaveViewRead;
    view.write = WaveViewWrite;
    view.close = WaveViewClose;
    view.type = SDL_RWOPS_UNKNOWN;
    view.hidden.unknown.data1 = &wave;
    SDL_AudioSpec loaded;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    SDL_RWseek(file, 0, RW_SEEK_SET);
    if (SDL_LoadWAV_RW(&view, 0, &loaded, &samples, &length) == nullptr) {
        Write(failure, size, SDL_GetError());
        return;
    }
    if (converter->Begin(loaded.format, loaded.channels, loaded.freq, failure, size)) {
        converter->Put(samples, length);
    }
    SDL_FreeWAV(samples);
}

size_t OggRead(void* out, size_t size, size_t count, void* file) {
    return SDL_RWread(static_cast<SDL_RWops*>(file), out, size, count);
}

const char* OggError(int code) {
    switch (code) {
        case OV_EREAD: return "a read from the file failed";
        case OV_ENOTVORBIS: return "no Vorbis stream in it";
        case OV_EVERSION: return "a Vorbis version the decoder does not know";
        case OV_EBADHEADER: return "a broken Vorbis header";
        case OV_EBADLINK: return "a broken link in the Vorbis stream";
        default: return "the Vorbis decoder failed";
    }
}

void DecodeOggVorbis(SDL_RWops* file, Converter* converter, char* failure, size_t size) {
    // Read as a stream, without seeking: one link's headers are held at a time, however many
    // links the file chains.
    const ov_callbacks callbacks = {OggRead, nullptr, nullptr, nullptr};
    OggVorbis_File vorbis;
    SDL_RWseek(file, 0, RW_SEEK_SET);
    const int opened = ov_open_callbacks(file, &vorbis, nullptr, 0, callbacks);
    if (opened != 0) {
        Write(failure, size, OggError(opened));
        return;
    }
    uint8_t buffer[DECODE_BUFFER_BYTES];
    long rate = 0;
    int channels = 0;
    for (;;) {
        const vorbis_info* info = ov_info(&vorbis, -1);
        if (info == nullptr) break;
        if (info->rate != rate || info->channels != channels) {
            rate = info->rate;
            channels = info->channels;
            if (!converter->Begin(AUDIO_S16LSB, channels, static_cast<int>(rate), failure, size)) {
                break;
            }
        }
        if (converter->Stopped() || converter->Full()) break;
        int link = 0;
        const long got =
            ov_read(&vorbis, reinterpret_cast<char*>(buffer),
                    static_cast<int>(converter->PieceBytes(sizeof buffer)), 0, 2, 1, &link);
        if (got == OV_HOLE) continue;  // a gap in the data: the decoder goes on after it
        if (got < 0) {
            if (converter->Written() == 0) Write(failure, size, OggError(static_cast<int>(got)));
            break;
        }
        if (got == 0) break;
        // A read gives samples of one link: a link of another form begins the converter anew.
        info = ov_info(&vorbis, -1);
        if (info != nullptr && (info->rate != rate || info->channels != channels)) {
            rate = info->rate;
            channels = info->channels;
            if (!converter->Begin(AUDIO_S16LSB, channels, static_cast<int>(rate), failure, size)) {
                break;
            }
        }
        if (!converter->Put(buffer, static_cast<size_t>(got))) break;
    }
    ov_clear(&vorbis);
}

void DecodeMp3(SDL_RWops* file, Converter* converter, char* failure, size_t size) {
    mpg123_handle* mp3 = OpenMp3(file, failure, size);
    if (mp3 == nullptr) return;
    uint8_t buffer[DECODE_BUFFER_BYTES];
    size_t pieceBytes = sizeof buffer;
    for (;;) {
        if (converter->Stopped() || converter->Full()) break;
        size_t got = 0;
        const int result = mpg123_read(mp3, buffer, pieceBytes, &got);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(mp3, &rate, &channels, &encoding);
            if (!converter->Begin(AUDIO_S16SYS, channels, static_cast<int>(rate), failure, size)) {
                break;
            }
            pieceBytes = converter->PieceBytes(sizeof buffer);
        }
        if (got > 0 && !converter->Put(buffer, got)) break;
        if (result == MPG123_DONE) break;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            if (converter->Written() == 0) Write(failure, size, mpg123_strerror(mp3));
            break;
        }
    }
    mpg123_delete(mp3);
}

}  // namespace

bool KitCheckSound(SDL_RWops* file, int64_t decodedLimit, KitSoundCheck* check, char* reason,
                   size_t reasonSize) {
    *check = KitSoundCheck{};
    Write(reason, reasonSize, "");
    const Sint64 size = SDL_RWsize(file);
    bool fits = true;
    WaveFormat wave;
    if (ReadWaveFormat(file, size, &wave)) {
        check->kind = KIT_SOUND_WAVE;
        fits = CheckWave(wave, decodedLimit, check, reason, reasonSize);
    } else if (IsOggVorbisFile(file)) {
        check->kind = KIT_SOUND_OGG_VORBIS;
        CheckOggVorbis(file, decodedLimit, check, reason, reasonSize, &fits);
    } else if (IsMp3File(file)) {
        check->kind = KIT_SOUND_MP3;
        CheckMp3(file, decodedLimit, check, reason, reasonSize, &fits);
    } else {
        Write(reason, reasonSize, NOT_A_SOUND);
        fits = false;
    }
    SDL_RWseek(file, 0, RW_SEEK_SET);
    return fits;
}

KitSoundDecoding KitDecodeSound(SDL_RWops* file, const KitSoundCheck& check, uint8_t* out,
                                int64_t* written, KitSoundStopAsked stopAsked, void* context,
                                char* reason, size_t reasonSize) {
    *written = 0;
    Write(reason, reasonSize, check.failure);
    if (check.failure[0] != '\0') return KIT_SOUND_UNDECODABLE;
    // Whole frames only, however the size came.
    const int64_t capacity = check.decodedBytes - check.decodedBytes % KIT_SOUND_FRAME_BYTES;
    Converter converter(out, capacity, stopAsked, context);
    char failure[KIT_SOUND_REASON_SIZE] = "";
    if (capacity > 0) {
        switch (check.kind) {
            case KIT_SOUND_WAVE: DecodeWave(file, &converter, failure, sizeof failure); break;
            case KIT_SOUND_OGG_VORBIS:
                DecodeOggVorbis(file, &converter, failure, sizeof failure);
                break;
            case KIT_SOUND_MP3: DecodeMp3(file, &converter, failure, sizeof failure); break;
            default: Write(failure, sizeof failure, NOT_A_SOUND); break;
        }
    }
    converter.Close();
    *written = converter.Written();
    if (converter.Stopped()) return KIT_SOUND_STOPPED;
    if (*written > 0) return KIT_SOUND_DECODED;
    Write(reason, reasonSize, failure[0] != '\0' ? failure : "no sound in it");
    return KIT_SOUND_UNDECODABLE;
}
