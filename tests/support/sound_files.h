// Test support: sound files made byte by byte, hostile ones among them: WAVE files of any
// format, rate and length; MP3s of silent low-rate frames; Ogg Vorbis streams built page by page
// (through libogg) from packets the test writes, such as setup headers that ask libvorbis for
// far more than any encoder would, or from the packets of a real file laid out on pages anew.
#pragma once

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace sound_files {

constexpr uint16_t WAVE_PCM = 0x0001;
constexpr uint16_t WAVE_IMA_ADPCM = 0x0011;

// A RIFF WAVE: a format chunk (with the samples a block for an ADPCM format), then a data chunk
// that says it holds dataBytes and holds `data` (the file may be extended after it).
inline std::string WaveBytes(uint16_t format, int channels, uint32_t rate, int bits,
                             uint32_t dataBytes, const std::string& data = "") {
    const bool adpcm = format == WAVE_IMA_ADPCM;
    const int blockAlign = adpcm ? 256 * channels : channels * bits / 8;
    std::string fmt;
    AppendLittleEndian(fmt, format, 2);
    AppendLittleEndian(fmt, static_cast<uint32_t>(channels), 2);
    AppendLittleEndian(fmt, rate, 4);
    AppendLittleEndian(fmt, rate * static_cast<uint32_t>(blockAlign), 4);
    AppendLittleEndian(fmt, static_cast<uint32_t>(blockAlign), 2);
    AppendLittleEndian(fmt, static_cast<uint32_t>(bits), 2);
    if (adpcm) {
        AppendLittleEndian(fmt, 2, 2);
        AppendLittleEndian(
            fmt, static_cast<uint32_t>((blockAlign - 4 * channels) * 2 / channels + 1), 2);
    }
    std::string s = "RIFF";
    AppendLittleEndian(s, static_cast<uint32_t>(4 + 8 + fmt.size() + 8) + dataBytes, 4);
    s += "WAVEfmt ";
    AppendLittleEndian(s, static_cast<uint32_t>(fmt.size()), 4);
    s += fmt + "data";
    AppendLittleEndian(s, dataBytes, 4);
    return s + data;
}

// An 8-bit mono PCM WAVE of `samples` samples of silence.
inline std::string SilentWaveBytes(uint32_t rate, uint32_t samples) {
    return WaveBytes(WAVE_PCM, 1, rate, 8, samples, std::string(samples, '\x80'));
}

// `frames` MP3 frames of silence at the lowest rates MPEG audio has (MPEG 2.5 layer III, 8
// kbit/s, 8 kHz, mono): 72 bytes a frame, each 576 samples long.
inline std::string SilentMp3Bytes(size_t frames) {
    std::string frame(72, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xE3';
    frame[2] = '\x18';
    frame[3] = '\xC0';
    std::string s;
    s.reserve(frames * frame.size());
    for (size_t i = 0; i < frames; ++i) s += frame;
    return s;
}

// Writes values a given number of bits at a time, least significant bit first, as Vorbis
// headers are packed.
class BitWriter {
   public:
    void Write(uint64_t value, int bits) {
        for (int i = 0; i < bits; ++i, ++at_) {
            if (at_ % 8 == 0) bytes_.push_back('\0');
            const bool set = i < 64 && ((value >> i) & 1) != 0;  // wider fields are zeros
            if (set) bytes_.back() = static_cast<char>(bytes_.back() | 1 << (at_ % 8));
        }
    }
    void WriteText(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) Write(static_cast<uint8_t>(*c), 8);
    }
    const std::string& Bytes() const { return bytes_; }

   private:
    std::string bytes_;
    int64_t at_ = 0;
};

inline int BitsOf(uint64_t v) {
    int bits = 0;
    for (; v != 0; v >>= 1) ++bits;
    return bits;
}

inline std::string VorbisIdentification(int channels, uint32_t rate) {
    BitWriter w;
    w.Write(1, 8);
    w.WriteText("vorbis");
    w.Write(0, 32);
    w.Write(static_cast<uint64_t>(channels), 8);
    w.Write(rate, 32);
    w.Write(0, 96);
    w.Write(8 | 11 << 4, 8);  // blocks of 256 and 2048 samples
    w.Write(1, 1);
    return w.Bytes();
}

// A comment header of `count` empty comments.
inline std::string VorbisComments(uint32_t count) {
    BitWriter w;
    w.Write(3, 8);
    w.WriteText("vorbis");
    w.Write(0, 32);
    w.Write(count, 32);
    std::string s = w.Bytes() + std::string(static_cast<size_t>(count) * 4, '\0');
    return s + '\x01';
}

// A setup header of `books` codebooks of `entries` entries of one dimension, their code lengths
// given as one run (so each takes a dozen bytes), and nothing valid after them.
inline std::string VorbisSetupOfCodebooks(int books, uint32_t entries, int length) {
    BitWriter w;
    w.Write(5, 8);
    w.WriteText("vorbis");
    w.Write(static_cast<uint64_t>(books - 1), 8);
    for (int b = 0; b < books; ++b) {
        w.Write(0x564342, 24);
        w.Write(1, 16);
        w.Write(entries, 24);
        w.Write(1, 1);  // ordered
        w.Write(static_cast<uint64_t>(length - 1), 5);
        w.Write(entries, BitsOf(entries));
        w.Write(0, 4);  // no lookup
    }
    w.Write(0, 6);
    w.Write(1, 16);  // a time-domain value other than 0: libvorbis refuses the rest
    return w.Bytes();
}

// A whole setup header with one codebook of `entries` entries in `dimensions` dimensions and
// `residues` residues, each partitioned into `classes` classes with that codebook for their
// groups: each residue's partition map has classes^dimensions cells.
inline std::string VorbisSetupOfResidues(int residues, uint32_t entries, int dimensions,
                                         int classes) {
    BitWriter w;
    w.Write(5, 8);
    w.WriteText("vorbis");
    w.Write(0, 8);
    // A complete code: the shorter codes first, one bit longer for the rest.
    const int length = BitsOf(entries) - 1;
    const uint32_t shorter = (2u << length) - entries;
    w.Write(0x564342, 24);
    w.Write(static_cast<uint64_t>(dimensions), 16);
    w.Write(entries, 24);
    w.Write(1, 1);
    w.Write(static_cast<uint64_t>(length - 1), 5);
    w.Write(shorter, BitsOf(entries));
    w.Write(entries - shorter, BitsOf(entries - shorter));
    w.Write(0, 4);
    w.Write(0, 6);  // time domain
    w.Write(0, 16);
    w.Write(0, 6);  // one floor of type 1 and no partitions
    w.Write(1, 16);
    w.Write(0, 5);
    w.Write(0, 2);
    w.Write(4, 4);
    w.Write(static_cast<uint64_t>(residues - 1), 6);
    for (int r = 0; r < residues; ++r) {
        w.Write(0, 16);
        w.Write(0, 72);
        w.Write(static_cast<uint64_t>(classes - 1), 6);
        w.Write(0, 8);
        for (int c = 0; c < classes; ++c) w.Write(0, 4);
    }
    w.Write(0, 6);  // one mapping
    w.Write(0, 16 + 1 + 1 + 2 + 8 + 8 + 8);
    w.Write(0, 6);  // one mode
    w.Write(0, 1 + 16 + 16 + 8);
    w.Write(1, 1);
    return w.Bytes();
}

// An Ogg stream of one logical Vorbis stream: the three headers, each on pages of its own,
// then a last page with an audio packet of `audio` bytes and the granule position `granule`.
inline std::string OggVorbisBytes(const std::string& identification, const std::string& comments,
                                  const std::string& setup, int64_t granule, size_t audio = 16) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5EED);
    std::string s;
    const auto flush = [&stream, &s] {
        ogg_page page;
        while (ogg_stream_flush(&stream, &page) != 0) {
            s.append(reinterpret_cast<const char*>(page.header),
                     static_cast<size_t>(page.header_len));
            s.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
        }
    };
    std::string audioPacket(audio, '\0');
    const std::string* packets[] = {&identification, &comments, &setup, &audioPacket};
    for (int i = 0; i < 4; ++i) {
        ogg_packet packet{};
        packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(packets[i]->data()));
        packet.bytes = static_cast<long>(packets[i]->size());
        packet.b_o_s = i == 0 ? 1 : 0;
        packet.e_o_s = i == 3 ? 1 : 0;
        packet.granulepos = i == 3 ? granule : 0;
        packet.packetno = i;
        ogg_stream_packetin(&stream, &packet);
        flush();
    }
    ogg_stream_clear(&stream);
    return s;
}

// The packets of an Ogg file's first logical stream, in order, each with the granule position
// libogg gives it (-1 but for the last packet ending on a page).
struct OggPacket {
    std::string bytes;
    int64_t granule;
};
inline std::vector<OggPacket> OggPacketsOf(const std::string& file) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::copy(file.begin(), file.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    std::vector<OggPacket> packets;
    ogg_stream_state stream;
    bool begun = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!begun) ogg_stream_init(&stream, ogg_page_serialno(&page));
        begun = true;
        if (ogg_stream_pagein(&stream, &page) != 0) continue;
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            packets.push_back({std::string(reinterpret_cast<const char*>(packet.packet),
                                           static_cast<size_t>(packet.bytes)),
                               packet.granulepos});
        }
    }
    if (begun) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return packets;
}

// The pages of one logical stream of `serial` carrying `packets`, laid out by hand (libogg's
// own paging puts the first packet alone on the first page): the first page begins the stream
// and the last ends it; a page ends after each packet whose index is in `pageEndsAfter`, and,
// with `fill` above 0, as soon as it holds `fill` bytes, packets split across pages.
inline std::vector<std::string> OggStreamPages(int serial, const std::vector<OggPacket>& packets,
                                               const std::vector<size_t>& pageEndsAfter,
                                               size_t fill = 0) {
    std::vector<std::string> pages;
    std::string lacing;
    std::string body;
    int64_t granule = -1;
    bool continued = false;  // the page being made begins in the middle of a packet
    const auto end = [&](bool last) {
        std::string h = "OggS";
        h += '\0';
        h += static_cast<char>((continued ? 1 : 0) | (pages.empty() ? 2 : 0) | (last ? 4 : 0));
        AppendLittleEndian(h, static_cast<uint32_t>(granule), 4);
        AppendLittleEndian(h, static_cast<uint32_t>(static_cast<uint64_t>(granule) >> 32), 4);
        AppendLittleEndian(h, static_cast<uint32_t>(serial), 4);
        AppendLittleEndian(h, static_cast<uint32_t>(pages.size()), 4);
        AppendLittleEndian(h, 0, 4);
        h += static_cast<char>(lacing.size());
        h += lacing;
        ogg_page page{};
        page.header = reinterpret_cast<unsigned char*>(h.data());
        page.header_len = static_cast<long>(h.size());
        page.body = reinterpret_cast<unsigned char*>(body.data());
        page.body_len = static_cast<long>(body.size());
        ogg_page_checksum_set(&page);
        pages.push_back(h + body);
        lacing.clear();
        body.clear();
        granule = -1;
    };
    for (size_t i = 0; i < packets.size(); ++i) {
        const std::string& data = packets[i].bytes;
        size_t at = 0;
        for (;;) {
            if (lacing.size() == 255 || (fill > 0 && body.size() >= fill)) {
                end(false);
                continued = at > 0;
            }
            const size_t value = std::min<size_t>(255, data.size() - at);
            lacing += static_cast<char>(value);
            body.append(data, at, value);
            at += value;
            if (value < 255) break;
        }
        granule = packets[i].granule;
        const bool ends =
            std::find(pageEndsAfter.begin(), pageEndsAfter.end(), i) != pageEndsAfter.end();
        if (ends && i + 1 < packets.size()) {
            end(false);
            continued = false;
        }
    }
    end(true);
    return pages;
}

inline std::string Joined(const std::vector<std::string>& pages) {
    std::string s;
    for (const std::string& page : pages) s += page;
    return s;
}

}  // namespace sound_files
