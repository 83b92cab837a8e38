// SFMT-19937, the SIMD-oriented Fast Mersenne Twister, in its portable 32-bit form: the game's
// one source of random numbers.
#pragma once

#include <cstdint>

void SfmtSeed(uint32_t seed);
uint32_t SfmtNextUint32();
double UnitRealFromUint32(uint32_t u);
double RandomUnit();
