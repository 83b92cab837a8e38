// SFMT-19937 in its portable form: 156 words of 128 bits handled as 32-bit parts, the standard
// parameter set, seeding by the standard one-word initialisation with period certification,
// and regeneration of the whole state once every 624 draws.
#include "random/sfmt.h"

#include <cstdio>
#include <cstdlib>

#include "kit/kit.h"

namespace {

constexpr int MEXP = 19937;
constexpr int N = MEXP / 128 + 1;  // 156 words of 128 bits
constexpr int N32 = N * 4;         // 624 words of 32 bits
[[maybe_unused]] constexpr int N64 = N * 2;
constexpr int POS1 = 122;
constexpr int SL1 = 18;  // bits, per 32-bit word
constexpr int SL2 = 1;   // bytes, per 128-bit word
constexpr int SR1 = 11;  // bits, per 32-bit word
constexpr int SR2 = 1;   // bytes, per 128-bit word
constexpr uint32_t MSK[4] = {0xdfffffefU, 0xddfecb7fU, 0xbffaffffU, 0xbffffff6U};
constexpr uint32_t sfmtParity[4] = {0x00000001U, 0x00000000U, 0x00000000U, 0x13c9e684U};

struct W128 {
    uint32_t u[4];  // part 0 is the least significant
};

W128 sfmtState[N];
int idx = N32;
int initialized = 0;

// The state as 624 consecutive 32-bit words; on this little-endian layout the index of word i
// is i itself.
inline int SfmtWordIndex(int i) {
    return i;
}
inline uint32_t& Word32(int i) {
    return sfmtState[SfmtWordIndex(i) / 4].u[SfmtWordIndex(i) % 4];
}

W128 SfmtShiftRight128(const W128& in, int bytes) {
    uint64_t th = (uint64_t(in.u[3]) << 32) | in.u[2];
    uint64_t tl = (uint64_t(in.u[1]) << 32) | in.u[0];
    uint64_t oh = th >> (bytes * 8);
    uint64_t ol = (tl >> (bytes * 8)) | (th << (64 - bytes * 8));
    return W128{{uint32_t(ol), uint32_t(ol >> 32), uint32_t(oh), uint32_t(oh >> 32)}};
}

W128 SfmtShiftLeft128(const W128& in, int bytes) {
    uint64_t th = (uint64_t(in.u[3]) << 32) | in.u[2];
    uint64_t tl = (uint64_t(in.u[1]) << 32) | in.u[0];
    uint64_t oh = (th << (bytes * 8)) | (tl >> (64 - bytes * 8));
    uint64_t ol = tl << (bytes * 8);
    return W128{{uint32_t(ol), uint32_t(ol >> 32), uint32_t(oh), uint32_t(oh >> 32)}};
}

void SfmtRecurse(W128& r, const W128& a, const W128& b, const W128& c, const W128& d) {
    W128 x = SfmtShiftLeft128(a, SL2);
    W128 y = SfmtShiftRight128(c, SR2);
    for (int j = 0; j < 4; j++) {
        r.u[j] = a.u[j] ^ x.u[j] ^ ((b.u[j] >> SR1) & MSK[j]) ^ y.u[j] ^ (d.u[j] << SL1);
    }
}

void SfmtRegenerate() {
    const W128* r1 = &sfmtState[N - 2];
    const W128* r2 = &sfmtState[N - 1];
    for (int i = 0; i < N; i++) {
        int b = i < N - POS1 ? i + POS1 : i + POS1 - N;
        SfmtRecurse(sfmtState[i], sfmtState[i], sfmtState[b], *r1, *r2);
        r1 = r2;
        r2 = &sfmtState[i];
    }
}

void SfmtCertifyPeriod() {
    uint32_t inner = 0;
    for (int i = 0; i < 4; i++) inner ^= Word32(i) & sfmtParity[i];
    for (int shift = 16; shift > 0; shift >>= 1) inner ^= inner >> shift;
    if (inner & 1) return;
    // Even parity: flip the lowest bit that the parity vector names.
    for (int i = 0; i < 4; i++) {
        for (int bit = 0; bit < 32; bit++) {
            uint32_t work = 1U << bit;
            if (work & sfmtParity[i]) {
                Word32(i) ^= work;
                return;
            }
        }
    }
}

[[noreturn]] void AssertionFailed(const char* expression, const char* module, int line) {
    char text[256];
    snprintf(text, sizeof text, "Assertion failed: %s, file %s, line %d", expression, module, line);
    ShowErrorMessage("ぽむりこね", text);
    abort();
}

}  // namespace

void SfmtSeed(uint32_t seed) {
    Word32(0) = seed;
    for (int i = 1; i < N32; i++) {
        uint32_t prev = Word32(i - 1);
        Word32(i) = 1812433253U * (prev ^ (prev >> 30)) + uint32_t(i);
    }
    idx = N32;
    SfmtCertifyPeriod();
    initialized = 1;
}

uint32_t SfmtNextUint32() {
    if (!initialized) AssertionFailed("initialized", "SFMT", __LINE__);
    if (idx >= N32) {
        SfmtRegenerate();
        idx = 0;
    }
    return Word32(idx++);
}

double UnitRealFromUint32(uint32_t u) {
    return u * (1.0 / 4294967295.0);
}

double RandomUnit() {
    return UnitRealFromUint32(SfmtNextUint32());
}
