// The kit's Vorbis-header room: reading a setup header's codebooks, floors and residues, and a
// comment header's count of comments, as libvorbis reads them, to bound what it would build.
//
// Measured against libvorbis 1.3.7: a setup of 256 codebooks of 2^22 entries each fits in 3 KB
// and has libvorbis allocate 1 GB for 8 s before it even fails; it sorts a codebook's entries
// on its stack, 12 bytes an entry, so a codebook of 823 543 entries overflows it; 64 residues
// whose partition maps have 823 543 cells (each a small allocation of its own) take 2 GB; and
// 4 million empty comments, 16 MiB, take 190 MB and 2 s. libvorbis's own encoder, at every
// rate, channel count and quality, makes at most 6561 entries a codebook, 19 413 in all,
// 86 099 values and 600 partition cells, and files carry a few dozen comments.
#include "kit/vorbis_headers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint32_t CODEBOOK_SYNC = 0x564342;

// Reads a Vorbis header's bits as libvorbis does: least significant first.
class BitReader {
   public:
    BitReader(const uint8_t* bytes, size_t size) : bytes_(bytes), bits_(size * 8) {}
    // The next `count` bits (at most 32); false past the end.
    bool Read(int count, uint32_t* value) {
        if (bits_ - at_ < static_cast<uint64_t>(count)) return false;
        uint64_t v = 0;
        for (int i = 0; i < count; ++i, ++at_) {
            v |= static_cast<uint64_t>((bytes_[at_ >> 3] >> (at_ & 7)) & 1) << i;
        }
        *value = static_cast<uint32_t>(v);
        return true;
    }
    bool Skip(uint64_t count) {
        if (bits_ - at_ < count) return false;
        at_ += count;
        return true;
    }

   private:
    const uint8_t* bytes_;
    uint64_t bits_;
    uint64_t at_ = 0;
};

int BitsOf(uint32_t v) {
    int bits = 0;
    for (; v != 0; v >>= 1) ++bits;
    return bits;
}

// Whether base^exponent <= limit, without overflowing.
bool PowerAtMost(int64_t base, int64_t exponent, int64_t limit) {
    if (base <= 1) return limit >= base;
    int64_t power = 1;
    for (int64_t i = 0; i < exponent; ++i) {
        if (power > limit / base) return false;
        power *= base;
    }
    return power <= limit;
}

// The greatest v with v^dimensions <= entries: the values of a lattice codebook.
int64_t LatticeValues(int64_t entries, int64_t dimensions) {
    int64_t v = std::max<int64_t>(
        1, static_cast<int64_t>(std::floor(
               std::pow(static_cast<double>(entries), 1.0 / static_cast<double>(dimensions)))));
    while (v > 1 && !PowerAtMost(v, dimensions, entries)) --v;
    while (PowerAtMost(v + 1, dimensions, entries)) ++v;
    return v;
}

struct Codebook {
    uint32_t dimensions = 0;
    uint32_t entries = 0;
};

// One codebook; false where libvorbis would stop reading the header.
bool ReadCodebook(BitReader& bits, Codebook* book, KitVorbisSetupSize* size) {
    uint32_t sync = 0;
    uint32_t ordered = 0;
    if (!bits.Read(24, &sync) || sync != CODEBOOK_SYNC || !bits.Read(16, &book->dimensions) ||
        !bits.Read(24, &book->entries) || BitsOf(book->dimensions) + BitsOf(book->entries) > 24) {
        return false;
    }
    const uint32_t count = book->entries;
    size->entries += count;  // its code lengths are allocated before they are read
    size->largestCodebook = std::max<int64_t>(size->largestCodebook, count);
    if (!bits.Read(1, &ordered)) return false;
    uint32_t v = 0;
    if (ordered == 0) {
        uint32_t sparse = 0;
        if (!bits.Read(1, &sparse)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t used = 1;
            if (sparse != 0 && !bits.Read(1, &used)) return false;
            if (used != 0 && !bits.Read(5, &v)) return false;
        }
    } else {
        if (!bits.Read(5, &v)) return false;
        uint32_t length = v + 1;
        for (uint32_t i = 0; i < count; ++length) {
            uint32_t run = 0;
            if (!bits.Read(BitsOf(count - i), &run)) return false;
            if (length > 32 || run > count - i || (run > 0 && ((run - 1) >> (length - 1)) > 1)) {
                return false;
            }
            i += run;
        }
    }
    uint32_t lookup = 0;
    if (!bits.Read(4, &lookup)) return false;
    if (lookup == 0) return true;
    if (lookup > 2) return false;
    uint32_t quantBits = 0;
    if (!bits.Skip(64) || !bits.Read(4, &quantBits) || !bits.Skip(1)) return false;
    const int64_t dimensions = book->dimensions;
    const int64_t quantValues = count == 0 || dimensions == 0 ? 0
                                : lookup == 1                 ? LatticeValues(count, dimensions)
                                                              : count * dimensions;
    // The values as read, then one for each dimension of each entry once decoded.
    size->values += quantValues + count * dimensions;
    return bits.Skip(static_cast<uint64_t>(quantValues) * (quantBits + 1));
}

// One floor; false where libvorbis would stop reading the header.
bool ReadFloor(BitReader& bits) {
    uint32_t type = 0;
    uint32_t v = 0;
    if (!bits.Read(16, &type)) return false;
    if (type == 0) {
        uint32_t books = 0;
        return bits.Skip(8 + 16 + 16 + 6 + 8) && bits.Read(4, &books) && bits.Skip(8 * (books + 1));
    }
    if (type != 1) return false;
    uint32_t partitions = 0;
    uint32_t classOf[32] = {};
    uint32_t classDimensions[16] = {};
    int classes = 0;
    if (!bits.Read(5, &partitions)) return false;
    for (uint32_t i = 0; i < partitions; ++i) {
        if (!bits.Read(4, &classOf[i])) return false;
        classes = std::max(classes, static_cast<int>(classOf[i]) + 1);
    }
    for (int c = 0; c < classes; ++c) {
        uint32_t subclasses = 0;
        if (!bits.Read(3, &v) || !bits.Read(2, &subclasses)) return false;
        classDimensions[c] = v + 1;
        if (subclasses != 0 && !bits.Skip(8)) return false;
        if (!bits.Skip(8u << subclasses)) return false;
    }
    uint32_t rangeBits = 0;
    if (!bits.Skip(2) || !bits.Read(4, &rangeBits)) return false;
    for (uint32_t i = 0; i < partitions; ++i) {
        if (!bits.Skip(static_cast<uint64_t>(classDimensions[classOf[i]]) * rangeBits)) {
            return false;
        }
    }
    return true;
}

// One residue and the partition map libvorbis makes for it (a cell for each combination of
// the partition classes its group codebook codes at once); false where libvorbis would stop.
bool ReadResidue(BitReader& bits, const Codebook* books, uint32_t bookCount,
                 KitVorbisSetupSize* size) {
    uint32_t type = 0;
    uint32_t classes = 0;
    uint32_t groupBook = 0;
    if (!bits.Read(16, &type) || type > 2 || !bits.Skip(24 + 24 + 24) || !bits.Read(6, &classes) ||
        !bits.Read(8, &groupBook) || groupBook >= bookCount) {
        return false;
    }
    ++classes;
    int stages = 0;
    for (uint32_t i = 0; i < classes; ++i) {
        uint32_t low = 0;
        uint32_t more = 0;
        uint32_t high = 0;
        if (!bits.Read(3, &low) || !bits.Read(1, &more)) return false;
        if (more != 0 && !bits.Read(5, &high)) return false;
        stages += __builtin_popcount(high << 3 | low);
    }
    if (!bits.Skip(8u * static_cast<uint32_t>(stages))) return false;
    // libvorbis refuses a map of more cells than the group codebook has entries.
    const Codebook& group = books[groupBook];
    if (group.dimensions == 0) return false;
    int64_t cells = 1;
    for (uint32_t d = 0; d < group.dimensions; ++d) {
        cells *= classes;
        if (cells > group.entries) return false;
    }
    size->partitionCells += cells * (group.dimensions + 1);
    return true;
}

}  // namespace

KitVorbisSetupSize KitMeasureVorbisSetup(const uint8_t* packet, size_t bytes) {
    KitVorbisSetupSize size;
    if (bytes < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0) return size;
    BitReader bits(packet + 7, bytes - 7);
    Codebook books[256];
    uint32_t bookCount = 0;
    uint32_t count = 0;
    if (!bits.Read(8, &count)) return size;
    for (bookCount = 0; bookCount <= count; ++bookCount) {
        if (!ReadCodebook(bits, &books[bookCount], &size)) return size;
    }
    if (!bits.Read(6, &count) || !bits.Skip(16 * (count + 1))) return size;  // time domain
    if (!bits.Read(6, &count)) return size;
    for (uint32_t i = 0; i <= count; ++i) {
        if (!ReadFloor(bits)) return size;
    }
    if (!bits.Read(6, &count)) return size;
    for (uint32_t i = 0; i <= count; ++i) {
        if (!ReadResidue(bits, books, bookCount, &size)) return size;
    }
    return size;
}

bool KitCheckVorbisSetup(const uint8_t* packet, size_t size, char* failure, size_t failureSize) {
    const KitVorbisSetupSize setup = KitMeasureVorbisSetup(packet, size);
    if (setup.largestCodebook <= KIT_VORBIS_CODEBOOK_ENTRY_LIMIT &&
        setup.entries <= KIT_VORBIS_ENTRY_LIMIT && setup.values <= KIT_VORBIS_VALUE_LIMIT &&
        setup.partitionCells <= KIT_VORBIS_PARTITION_CELL_LIMIT) {
        return true;
    }
    std::snprintf(
        failure, failureSize,
        "a Vorbis setup of %lld codebook entries (%lld in one), %lld values and %lld "
        "partition cells, more than the kit decodes",
        static_cast<long long>(setup.entries), static_cast<long long>(setup.largestCodebook),
        static_cast<long long>(setup.values), static_cast<long long>(setup.partitionCells));
    return false;
}

bool KitCheckVorbisComments(const uint8_t* packet, size_t size, char* failure, size_t failureSize) {
    if (size < 11 || packet[0] != 3 || std::memcmp(packet + 1, "vorbis", 6) != 0) return true;
    const uint64_t vendor = Le32(packet + 7);
    if (11 + vendor + 4 > size) return true;
    const int64_t comments = Le32(packet + 11 + vendor);
    if (comments <= KIT_VORBIS_COMMENT_LIMIT) return true;
    std::snprintf(failure, failureSize,
                  "a Vorbis comment header of %lld comments, the kit reads %lld at most",
                  static_cast<long long>(comments),
                  static_cast<long long>(KIT_VORBIS_COMMENT_LIMIT));
    return false;
}
