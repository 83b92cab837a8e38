// The nineteen sound effects: layered synthesiser notes read from a text file, each written
// as a short WAVE file, and the list file that names them in slot order.
#pragma once

#include <string>

// Writes every effect of `sourcePath` and snds/0sndcfg.txt into `outDir`. Each effect peaks at
// `peakLevel` (full scale 1.0) unless that would make its loudest 50 ms louder (by RMS) than
// `loudnessCeiling`; then it is scaled down to that.
bool MakeSoundEffects(const std::string& sourcePath, const std::string& outDir, double peakLevel,
                      double loudnessCeiling);
