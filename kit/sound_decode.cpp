// The kit's sound-decoding room: telling a sound file's kind from its headers, measuring its
// decoded length before anything is allocated for it (a WAVE from its format and data chunks,
// an Ogg Vorbis stream from the last granule position of each link, an MP3 by counting its
// frames), bounding what an Ogg Vorbis stream's headers make libvorbis build, and decoding it
// into the mixer's form in pieces: WAVE through SDL's loader, Ogg Vorbis through libogg and
// libvorbis, MP3 through libmpg123, each converted by an SDL audio stream. Every one of them
// reads the file's bytes in memory, the same bytes the check read.
//
// An Ogg file is walked page by page with libogg, by the check and by the decoding alike. A
// link (the pages from a group of beginning pages to the next such group) plays its first
// stream whose first packet is a Vorbis identification header; pages of the link's other
// streams are passed over. Each link's three header packets, wherever the pages put them (on
// one page, or split across several), are checked against the bounds of kit/vorbis_headers.h
// as they come out of libogg, and only then handed to libvorbis, before any audio of the link;
// a header out of bounds leaves the whole file silent. Chained links are played one after
// another.
#include "kit/sound_decode.h"

#include "kit/vorbis_headers.h"

#include <SDL.h>
#include <mpg123.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

const char* const NOT_A_SOUND = "not a sound file this game can read";
constexpr int MP3_SYNC_SEARCH = 4096;  // bytes after the ID3 tag searched for a frame header
// Output frames converted at a time: 64 KiB, a third of a second. The input of a piece is
// sized from it, so that no rate makes a piece large (a 1 Hz sound becomes 44100 frames a frame).
constexpr int64_t PIECE_FRAMES = 16384;
constexpr size_t DECODE_BUFFER_BYTES = 16384;  // what one read of a decoder gives at most

// A sound file's bytes, read whole.
struct Bytes {
    const uint8_t* data;
    size_t size;
};

uint32_t Le16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}
uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Write(char* out, size_t size, const char* text) {
    if (out != nullptr && size > 0) std::snprintf(out, size, "%s", text);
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

// A chunk of the file as it stands: its 8-byte head, its body and its pad byte.
struct WaveChunk {
    size_t at = 0;
    size_t bytes = 0;
};

struct WaveFormat {
    uint32_t tag = 0;  // of the sub-format, for an extensible format chunk
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t blockAlign = 0;
    uint32_t bits = 0;
    WaveChunk format;       // the first format chunk
    WaveChunk fact;         // the first fact chunk before the data, if any
    size_t dataAt = 0;      // where the data chunk's samples begin
    int64_t dataBytes = 0;  // as far as the file holds them
};

// A RIFF WAVE file with a whole format chunk (at least one channel, a sample rate) followed by
// the start of a data chunk, however many other chunks come between: each chunk is at least
// its 8-byte head, so the file bounds the walk.
bool ReadWaveFormat(Bytes file, WaveFormat* wave) {
    const uint8_t* b = file.data;
    if (file.size < 12) return false;
    if (std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return false;
    bool format = false;
    size_t at = 12;
    while (file.size - at >= 8) {
        const uint32_t length = Le32(b + at + 4);
        const size_t room = file.size - (at + 8);
        if (std::memcmp(b + at, "data", 4) == 0) {
            wave->dataBytes = std::min<int64_t>(length, static_cast<int64_t>(room));
            wave->dataAt = at + 8;
            return format;
        }
        const size_t padded = static_cast<size_t>(length) + (length & 1);
        if (padded > room) return false;
        // The first format chunk counts, as for SDL's loader.
        if (std::memcmp(b + at, "fmt ", 4) == 0 && !format) {
            if (length < 16) return false;
            uint8_t fields[40] = {};
            std::memcpy(fields, b + at + 8, std::min<size_t>(length, sizeof fields));
            wave->tag = Le16(fields);
            wave->channels = Le16(fields + 2);
            wave->rate = Le32(fields + 4);
            wave->blockAlign = Le16(fields + 12);
            wave->bits = Le16(fields + 14);
            // An extensible format names its real one in the first bytes of its sub-format.
            if (wave->tag == WAVE_EXTENSIBLE && length >= 26 && Le16(fields + 16) >= 10) {
                wave->tag = Le16(fields + 24);
            }
            if (wave->channels == 0 || wave->rate == 0) return false;
            wave->format = {at, 8 + padded};
            format = true;
        } else if (std::memcmp(b + at, "fact", 4) == 0 && wave->fact.bytes == 0) {
            wave->fact = {at, 8 + padded};
        }
        at += 8 + padded;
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

// What the walk hands on of a link's Vorbis stream: its header packets, each checked first,
// then its audio packets. A false answer ends the walk.
class VorbisPacketSink {
   public:
    virtual ~VorbisPacketSink() = default;
    virtual bool Header(ogg_packet* packet, int index) = 0;  // 0, 1, 2
    virtual bool Audio(ogg_packet* packet) = 0;
    // The link ends, after the highest granule position its stream's pages gave.
    virtual void EndLink(int64_t lastGranule) = 0;
};

// The one walk of an Ogg file's pages, for the check and for the decoding.
class OggVorbisWalk {
   public:
    OggVorbisWalk(Bytes file, VorbisPacketSink* sink) : file_(file), sink_(sink) {
        ogg_sync_init(&sync_);
    }
    OggVorbisWalk(const OggVorbisWalk&) = delete;
    OggVorbisWalk& operator=(const OggVorbisWalk&) = delete;
    ~OggVorbisWalk() {
        EndLink();
        ogg_sync_clear(&sync_);
    }

    // Walks to the end of the file, or until the sink or a header check stops it.
    void Run() {
        ogg_page page;
        while (!ended_ && NextPage(&page)) Page(&page);
        EndLink();
    }

    bool Failed() const { return failure[0] != '\0'; }
    char failure[KIT_SOUND_REASON_SIZE] = "";  // a header libvorbis must not be given

   private:
    // The next page libogg finds in the bytes (it skips what is no page), fed a piece at a time.
    bool NextPage(ogg_page* page) {
        for (;;) {
            const int out = ogg_sync_pageout(&sync_, page);
            if (out > 0) return true;
            if (out < 0) continue;
            if (fed_ >= file_.size) return false;
            const size_t piece = std::min(OGG_READ_BYTES, file_.size - fed_);
            char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(piece));
            if (buffer == nullptr) return false;
            std::memcpy(buffer, file_.data + fed_, piece);
            fed_ += piece;
            ogg_sync_wrote(&sync_, static_cast<long>(piece));
        }
    }

    void Page(ogg_page* page) {
        if (ogg_page_bos(page) != 0) {
            // A beginning page after others begins the next link.
            if (!inBeginning_) EndLink();
            inBeginning_ = true;
            if (!chosen_) Choose(page);
            return;
        }
        inBeginning_ = false;
        if (!chosen_ || ogg_page_serialno(page) != serial_) return;
        lastGranule_ = std::max<int64_t>(lastGranule_, ogg_page_granulepos(page));
        if (ogg_stream_pagein(&stream_, page) == 0) Packets();
    }

    // A beginning page: the link's stream when its first packet is a Vorbis identification.
    void Choose(ogg_page* page) {
        ogg_stream_init(&stream_, ogg_page_serialno(page));
        ogg_packet packet;
        if (ogg_stream_pagein(&stream_, page) == 0 &&
            ogg_stream_packetout(&stream_, &packet) == 1 && packet.bytes >= VORBIS_ID_BYTES &&
            std::memcmp(packet.packet, "\x01vorbis", 7) == 0) {
            chosen_ = true;
            serial_ = ogg_page_serialno(page);
            lastGranule_ = std::max<int64_t>(0, ogg_page_granulepos(page));
            headers_ = 0;
            Hand(&packet);
            Packets();  // the other headers may share the page
        } else {
            ogg_stream_clear(&stream_);
        }
    }

    void Packets() {
        ogg_packet packet;
        int out;
        while (!ended_ && (out = ogg_stream_packetout(&stream_, &packet)) != 0) {
            // A gap in the headers leaves the link without them; one in the audio is gone over.
            if (out < 0) {
                if (headers_ < 3) headers_ = 4;
                continue;
            }
            Hand(&packet);
        }
    }

    // Checks a header packet, then gives it on; gives audio packets once the headers are whole.
    void Hand(ogg_packet* packet) {
        if (headers_ >= 3) {
            if (headers_ == 3 && !sink_->Audio(packet)) ended_ = true;
            return;
        }
        const auto* bytes = static_cast<const uint8_t*>(packet->packet);
        const auto size = static_cast<size_t>(packet->bytes);
        const bool within =
            headers_ == 1   ? KitCheckVorbisComments(bytes, size, failure, sizeof failure)
            : headers_ == 2 ? KitCheckVorbisSetup(bytes, size, failure, sizeof failure)
                            : true;
        if (!within) {
            ended_ = true;
            return;
        }
        if (!sink_->Header(packet, headers_)) ended_ = true;
        ++headers_;
    }

    void EndLink() {
        if (!chosen_) return;
        ogg_stream_clear(&stream_);
        chosen_ = false;
        sink_->EndLink(lastGranule_);
    }

    Bytes file_;
    VorbisPacketSink* sink_;
    ogg_sync_state sync_;
    size_t fed_ = 0;
    bool ended_ = false;
    bool inBeginning_ = false;  // the beginning pages of a link come before any other page
    bool chosen_ = false;       // the link has its Vorbis stream: stream_ holds it
    int serial_ = 0;
    ogg_stream_state stream_;
    int headers_ = 0;  // of the stream's header packets, those given on (4: a gap among them)
    int64_t lastGranule_ = 0;
};

// An Ogg file: it begins with the beginning page of a stream. Whether a stream of it is Vorbis
// the walk tells.
bool IsOggFile(Bytes file) {
    const uint8_t* page = file.data;
    return file.size >= OGG_PAGE_HEADER && std::memcmp(page, "OggS", 4) == 0 && page[4] == 0 &&
           (page[5] & 0x02) != 0;
}

// The check's sink: each link's form and length, from its identification header and the
// granule positions of its pages.
class VorbisMeasure : public VorbisPacketSink {
   public:
    bool Header(ogg_packet* packet, int index) override {
        if (index == 0) {
            channels_ = packet->packet[11];
            rate_ = Le32(packet->packet + 12);
            ++links;
        }
        return true;
    }
    bool Audio(ogg_packet*) override { return true; }
    void EndLink(int64_t lastGranule) override {
        if (formFailure[0] == '\0') {
            UnplayableForm(rate_, channels_, formFailure, sizeof formFailure);
        }
        if (rate_ >= 1) {
            frames = std::min(frames + OutputFrames(static_cast<uint64_t>(lastGranule),
                                                    static_cast<uint64_t>(rate_)),
                              INT64_MAX >> 4);
        }
        channels_ = 0;
        rate_ = 0;
    }

    int64_t frames = 0;                            // at the mixer's rate, of every link
    int links = 0;                                 // with a Vorbis stream
    char formFailure[KIT_SOUND_REASON_SIZE] = "";  // a link of a form the kit does not play

   private:
    int64_t channels_ = 0;
    int64_t rate_ = 0;
};

void CheckOggVorbis(Bytes file, int64_t limit, KitSoundCheck* check, char* reason,
                    size_t reasonSize, bool* fits) {
    VorbisMeasure measure;
    OggVorbisWalk walk(file, &measure);
    walk.Run();
    *fits = true;
    if (walk.Failed()) {
        std::snprintf(check->failure, sizeof check->failure, "%s", walk.failure);
    } else if (measure.links == 0) {
        Write(reason, reasonSize, NOT_A_SOUND);
        *fits = false;
    } else if (measure.frames > limit / KIT_SOUND_FRAME_BYTES) {
        std::snprintf(reason, reasonSize, "longer than %lld bytes decoded",
                      static_cast<long long>(limit));
        *fits = false;
    } else if (measure.formFailure[0] != '\0') {
        std::snprintf(check->failure, sizeof check->failure, "%s", measure.formFailure);
    } else {
        check->decodedBytes = measure.frames * KIT_SOUND_FRAME_BYTES;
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
bool IsMp3File(Bytes file) {
    const uint8_t* head = file.data;
    if (file.size >= 10 && std::memcmp(head, "ID3", 3) == 0) {
        if (((head[6] | head[7] | head[8] | head[9]) & 0x80) != 0) return false;
        const size_t tagSize = head[6] << 21 | head[7] << 14 | head[8] << 7 | head[9];
        const bool footer = (head[5] & 0x10) != 0;
        const size_t at = 10 + tagSize + (footer ? 10 : 0);
        const size_t end = std::min(file.size, at + MP3_SYNC_SEARCH);
        for (size_t i = at; i + 4 <= end; ++i) {
            if (IsMpegFrameHeader(file.data + i)) return true;
        }
        return false;
    }
    return file.size >= 4 && IsMpegFrameHeader(head);
}

// The bytes as libmpg123 reads them.
struct Mp3Source {
    Bytes file;
    size_t at = 0;
};

mpg123_ssize_t Mp3Read(void* handle, void* out, size_t size) {
    auto* source = static_cast<Mp3Source*>(handle);
    const size_t got = std::min(size, source->file.size - source->at);
    std::memcpy(out, source->file.data + source->at, got);
    source->at += got;
    return static_cast<mpg123_ssize_t>(got);
}
off_t Mp3Seek(void* handle, off_t offset, int whence) {
    auto* source = static_cast<Mp3Source*>(handle);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(source->at)
                                              : static_cast<int64_t>(source->file.size);
    const int64_t to = base + static_cast<int64_t>(offset);
    if (to < 0 || to > static_cast<int64_t>(source->file.size)) return -1;
    source->at = static_cast<size_t>(to);
    return static_cast<off_t>(to);
}

// A decoder of the bytes, in 16-bit samples at the file's own rate and channels; ID3 tags are
// skipped unread, and the library says nothing on standard error. Null when it cannot begin.
mpg123_handle* OpenMp3(Mp3Source* source, char* failure, size_t size) {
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
    source->at = 0;
    if (mpg123_replace_reader_handle(mp3, Mp3Read, Mp3Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(mp3, source) != MPG123_OK) {
        Write(failure, size, mpg123_strerror(mp3));
        mpg123_delete(mp3);
        return nullptr;
    }
    return mp3;
}

// Counts the frames of the whole file (their headers only: nothing is decoded) for its length.
void CheckMp3(Bytes file, int64_t limit, KitSoundCheck* check, char* reason, size_t reasonSize,
              bool* fits) {
    *fits = true;
    Mp3Source source{file};
    mpg123_handle* mp3 = OpenMp3(&source, check->failure, sizeof check->failure);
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

// The file as SDL's WAVE loader sees it: the RIFF head, the format chunk, the fact chunk if
// any and the data chunk, as pieces of the bytes in memory, and nothing else, so that the
// loader walks no chunk the check did not; its data chunk says no more than the file holds, for
// the loader allocates what the chunk says before it reads (a 100-byte file saying 2.7 GB).
struct WaveView {
    uint8_t riff[12];
    uint8_t dataHead[8];
    Bytes pieces[5];
    int pieceCount = 0;
    size_t size = 0;
    size_t at = 0;

    void Add(const uint8_t* data, size_t bytes) {
        pieces[pieceCount++] = {data, bytes};
        size += bytes;
    }
};

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void MakeWaveView(Bytes file, const WaveFormat& format, WaveView* view) {
    std::memcpy(view->riff, "RIFF\0\0\0\0WAVE", 12);
    std::memcpy(view->dataHead, "data", 4);
    PutLe32(view->dataHead + 4, static_cast<uint32_t>(format.dataBytes));
    view->Add(view->riff, sizeof view->riff);
    view->Add(file.data + format.format.at, format.format.bytes);
    if (format.fact.bytes > 0) view->Add(file.data + format.fact.at, format.fact.bytes);
    view->Add(view->dataHead, sizeof view->dataHead);
    view->Add(file.data + format.dataAt, static_cast<size_t>(format.dataBytes));
    PutLe32(view->riff + 4, static_cast<uint32_t>(view->size - 8));
}

WaveView& ViewOf(SDL_RWops* rw) {
    return *static_cast<WaveView*>(rw->hidden.unknown.data1);
}
Sint64 SDLCALL WaveViewSize(SDL_RWops* rw) {
    return static_cast<Sint64>(ViewOf(rw).size);
}
Sint64 SDLCALL WaveViewSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    WaveView& view = ViewOf(rw);
    const Sint64 base = whence == RW_SEEK_SET   ? 0
                        : whence == RW_SEEK_CUR ? static_cast<Sint64>(view.at)
                                                : static_cast<Sint64>(view.size);
    const Sint64 to = base + offset;
    if (to < 0 || to > static_cast<Sint64>(view.size)) return SDL_SetError("seek out of file");
    view.at = static_cast<size_t>(to);
    return to;
}
size_t SDLCALL WaveViewRead(SDL_RWops* rw, void* out, size_t size, size_t count) {
    WaveView& view = ViewOf(rw);
    if (size == 0) return 0;
    const size_t wanted = std::min(count, (view.size - view.at) / size) * size;
    auto* bytes = static_cast<uint8_t*>(out);
    size_t done = 0;
    size_t start = 0;
    for (int i = 0; i < view.pieceCount && done < wanted; ++i) {
        const Bytes& piece = view.pieces[i];
        const size_t at = view.at + done;
        if (at < start + piece.size) {
            const size_t n = std::min(wanted - done, start + piece.size - at);
            std::memcpy(bytes + done, piece.data + (at - start), n);
            done += n;
        }
        start += piece.size;
    }
    view.at += done;
    return done / size;
}
size_t SDLCALL WaveViewWrite(SDL_RWops*, const void*, size_t, size_t) {
    return 0;
}
int SDLCALL WaveViewClose(SDL_RWops*) {
    return 0;
}

void DecodeWave(Bytes file, Converter* converter, char* failure, size_t size) {
    WaveFormat format;
    if (!ReadWaveFormat(file, &format)) {
        Write(failure, size, NOT_A_SOUND);
        return;
    }
    WaveView wave;
    MakeWaveView(file, format, &wave);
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
    if (SDL_LoadWAV_RW(&view, 0, &loaded, &samples, &length) == nullptr) {
        Write(failure, size, SDL_GetError());
        return;
    }
    if (converter->Begin(loaded.format, loaded.channels, loaded.freq, failure, size)) {
        converter->Put(samples, length);
    }
    SDL_FreeWAV(samples);
}

// The decoding's sink: libvorbis is given each header as it comes, checked, and decodes the
// audio packets of a link whose headers it took into 32-bit float samples.
class VorbisDecode : public VorbisPacketSink {
   public:
    VorbisDecode(Converter* converter, char* failure, size_t size)
        : converter_(converter), failure_(failure), failureSize_(size) {}
    ~VorbisDecode() override { EndLink(0); }

    bool Header(ogg_packet* packet, int index) override {
        if (index == 0) {
            vorbis_info_init(&info_);
            vorbis_comment_init(&comment_);
            headersIn_ = true;
        }
        if (!headersIn_) return true;  // the link lost its headers: its audio is passed over
        if (vorbis_synthesis_headerin(&info_, &comment_, packet) != 0) {
            Fail("a broken Vorbis header");
            ClearHeaders();
            return true;
        }
        if (index < 2) return true;
        if (vorbis_synthesis_init(&dsp_, &info_) != 0) {
            Fail("the Vorbis decoder failed");
            ClearHeaders();
            return true;
        }
        vorbis_block_init(&dsp_, &block_);
        decoding_ = true;
        if (info_.rate != rate_ || info_.channels != channels_) {
            rate_ = info_.rate;
            channels_ = info_.channels;
            if (!converter_->Begin(AUDIO_F32SYS, channels_, static_cast<int>(rate_), failure_,
                                   failureSize_)) {
                return false;
            }
        }
        return !converter_->Stopped() && !converter_->Full();
    }

    bool Audio(ogg_packet* packet) override {
        if (!decoding_) return true;
        if (vorbis_synthesis(&block_, packet) == 0) vorbis_synthesis_blockin(&dsp_, &block_);
        float** pcm = nullptr;
        const int perPiece = static_cast<int>(converter_->PieceBytes(sizeof buffer_) /
                                              (sizeof(float) * static_cast<size_t>(channels_)));
        int samples;
        while ((samples = vorbis_synthesis_pcmout(&dsp_, &pcm)) > 0) {
            const int n = std::min(samples, perPiece);
            for (int i = 0; i < n; ++i) {
                for (int c = 0; c < channels_; ++c) buffer_[i * channels_ + c] = pcm[c][i];
            }
            vorbis_synthesis_read(&dsp_, n);
            if (!converter_->Put(reinterpret_cast<const uint8_t*>(buffer_),
                                 sizeof(float) * static_cast<size_t>(n * channels_))) {
                return false;
            }
        }
        return !converter_->Stopped() && !converter_->Full();
    }

    void EndLink(int64_t) override {
        if (decoding_) {
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
            decoding_ = false;
        }
        ClearHeaders();
    }

   private:
    void Fail(const char* why) {
        if (failure_[0] == '\0') Write(failure_, failureSize_, why);
    }
    void ClearHeaders() {
        if (!headersIn_) return;
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
        headersIn_ = false;
    }

    Converter* converter_;
    char* failure_;
    size_t failureSize_;
    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_;
    vorbis_block block_;
    bool headersIn_ = false;  // info_ and comment_ are set up
    bool decoding_ = false;   // dsp_ and block_ too
    long rate_ = 0;
    int channels_ = 0;
    float buffer_[DECODE_BUFFER_BYTES / sizeof(float)];
};

void DecodeOggVorbis(Bytes file, Converter* converter, char* failure, size_t size) {
    VorbisDecode decode(converter, failure, size);
    OggVorbisWalk walk(file, &decode);
    walk.Run();
    if (walk.Failed()) Write(failure, size, walk.failure);
}

void DecodeMp3(Bytes file, Converter* converter, char* failure, size_t size) {
    Mp3Source source{file};
    mpg123_handle* mp3 = OpenMp3(&source, failure, size);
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

bool KitCheckSound(const uint8_t* bytes, size_t size, int64_t decodedLimit, KitSoundCheck* check,
                   char* reason, size_t reasonSize) {
    *check = KitSoundCheck{};
    Write(reason, reasonSize, "");
    const Bytes file{bytes, bytes == nullptr ? 0 : size};
    bool fits = true;
    WaveFormat wave;
    if (ReadWaveFormat(file, &wave)) {
        check->kind = KIT_SOUND_WAVE;
        fits = CheckWave(wave, decodedLimit, check, reason, reasonSize);
    } else if (IsOggFile(file)) {
        check->kind = KIT_SOUND_OGG_VORBIS;
        CheckOggVorbis(file, decodedLimit, check, reason, reasonSize, &fits);
    } else if (IsMp3File(file)) {
        check->kind = KIT_SOUND_MP3;
        CheckMp3(file, decodedLimit, check, reason, reasonSize, &fits);
    } else {
        Write(reason, reasonSize, NOT_A_SOUND);
        fits = false;
    }
    return fits;
}

KitSoundDecoding KitDecodeSound(const uint8_t* bytes, size_t size, const KitSoundCheck& check,
                                uint8_t* out, int64_t* written, KitSoundStopAsked stopAsked,
                                void* context, char* reason, size_t reasonSize) {
    *written = 0;
    Write(reason, reasonSize, check.failure);
    if (check.failure[0] != '\0') return KIT_SOUND_UNDECODABLE;
    const Bytes file{bytes, bytes == nullptr ? 0 : size};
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
