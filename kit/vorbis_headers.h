// Bounds on what an Ogg Vorbis stream's headers make libvorbis build. A few bits of a setup
// header ask libvorbis for a codebook entry, a looked-up value or a partition-map cell, and a
// few bytes of a comment header for a comment: a hostile file of a few kilobytes would have it
// allocate gigabytes, or overflow its stack, before it decodes anything. These read the two
// headers as libvorbis will and say whether what they ask for is within bounds far above any
// encoder's. No SDL header: the sound checks and the fuzzer call them on packets in memory.
#pragma once

#include <cstddef>
#include <cstdint>

// The most of each that a stream may ask for.
constexpr int64_t KIT_VORBIS_CODEBOOK_ENTRY_LIMIT = 1 << 16;  // in one codebook
constexpr int64_t KIT_VORBIS_ENTRY_LIMIT = 1 << 20;           // in all codebooks
constexpr int64_t KIT_VORBIS_VALUE_LIMIT = 1 << 20;
constexpr int64_t KIT_VORBIS_PARTITION_CELL_LIMIT = 1 << 16;
constexpr int64_t KIT_VORBIS_COMMENT_LIMIT = 65536;

// What libvorbis builds from a setup header, up to where the header ends or breaks (libvorbis
// stops reading there too, having built what came before).
struct KitVorbisSetupSize {
    int64_t largestCodebook = 0;  // entries
    int64_t entries = 0;          // of all codebooks
    int64_t values = 0;           // looked-up codebook values, as read and as decoded
    int64_t partitionCells = 0;   // of the residues' partition maps, a word a dimension each
};
KitVorbisSetupSize KitMeasureVorbisSetup(const uint8_t* packet, size_t size);

// Whether the setup header (the third header packet) and the comment header (the second) are
// within bounds; false with the failure written when not.
bool KitCheckVorbisSetup(const uint8_t* packet, size_t size, char* failure, size_t failureSize);
bool KitCheckVorbisComments(const uint8_t* packet, size_t size, char* failure, size_t failureSize);
