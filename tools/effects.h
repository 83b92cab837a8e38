// The nineteen sound effects: layered synthesiser notes read from a text file, each written
// as a short WAVE file, and the list file that names them in slot order.
#pragma once

#include <string>

// Writes every effect of `sourcePath` and snds/0sndcfg.txt into `outDir`; the effects' peaks
// are held at `peakLevel` (full scale 1.0) so that they stay below the music.
bool MakeSoundEffects(const std::string& sourcePath, const std::string& outDir, double peakLevel);
