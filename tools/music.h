// The music tracks: note lists read from a text file, played by the synthesiser into seamless
// loops and written as MP3 files.
#pragma once

#include <string>
#include <vector>

struct RenderedTrack {
    std::string fileName;
    double seconds = 0.0;
    double rms = 0.0;  // loudness after normalising, for keeping the effects below it
};

// Reads the tracks of `sourcePath` and writes each to `outDir`/<file name>. Reports problems
// on standard error and returns false.
bool MakeMusic(const std::string& sourcePath, const std::string& outDir,
               std::vector<RenderedTrack>& made);
