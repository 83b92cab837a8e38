// Sound effects: each is a few synthesiser layers (a wave, a start, a length, a pitch and its
// slide), normalised to one peak level and written as 16-bit mono WAVE files.
#include "tools/effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/synth.h"

namespace {

// One synthesiser note of an effect. start and length are in seconds (start is multiplied by
// SAMPLE_RATE to find its first sample) and frequency is in Hz; a layer line that omits a key
// keeps these defaults.
struct Layer {
    Voice voice;
    double start = 0.0, length = 0.1, frequency = 440.0;
};

// One "effect" line and the "layer" lines that follow it. fileName is both the WAVE file written
// into outDir and the name listed in 0sndcfg.txt, and comment becomes that entry's "#" line.
struct Effect {
    std::string fileName, comment;
    std::vector<Layer> layers;
};

// Always returns false, so callers can report and stop in one statement: return Fail(where, what).
bool Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "make_data: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

// Reads the rest of a layer line: a wave name, then key and value pairs until the words run out. A
// final key with no value ends the loop quietly instead of failing.
bool ParseLayer(std::istringstream& in, Layer& layer, const std::string& where) {
    std::string waveName, key;
    in >> waveName;
    if (!ParseWave(waveName, layer.voice.wave)) return Fail(where, "unknown wave " + waveName);
    // Volume is set to 1.0 before the keys are read, so a layer without a volume key plays at full
    // level before normalisation.
    layer.voice.volume = 1.0;
    std::string value;
    while (in >> key >> value) {
        Voice& v = layer.voice;
        if (key == "note") {
            // "note" takes a name instead of a number, so it is handled before atof. A negative
            // result means the name could not be read.
            int midi = ParseNoteName(value);
            if (midi < 0) return Fail(where, "bad note " + value);
            layer.frequency = NoteFrequency(midi);
            continue;
        }
        // atof gives 0.0 for text that is not a number, so a value such as "length x" becomes 0
        // instead of raising an error.
        double x = std::atof(value.c_str());
        if (key == "start")
            layer.start = x;
        else if (key == "length")
            layer.length = x;
        else if (key == "freq")
            layer.frequency = x;
        else if (key == "slide")
            v.slide = x;
        else if (key == "volume")
            v.volume = x;
        else if (key == "duty")
            v.duty = x;
        else if (key == "attack")
            v.attack = x;
        else if (key == "decay")
            v.decay = x;
        else if (key == "sustain")
            v.sustain = x;
        else if (key == "release")
            v.release = x;
        else if (key == "vibrato")
            v.vibratoDepth = x;
        else if (key == "rate")
            v.vibratoRate = x;
        else
            return Fail(where, "unknown layer setting " + key);
    }
    return true;
}

// The RMS of the loudest 50 ms of a sound.
double LoudestMoment(const std::vector<float>& samples) {
    // The window is 50 ms of samples and the hop is 5 ms, a tenth of the window, so neighbouring
    // windows overlap by 90%.
    const size_t window = SAMPLE_RATE / 20, hop = SAMPLE_RATE / 200;
    double loudest = 0.0;
    // Because of the at == 0 test, one window is always measured, even for a sound shorter than
    // the window.
    for (size_t at = 0; at == 0 || at + window <= samples.size(); at += hop) {
        double sum = 0.0;
        size_t end = std::min(samples.size(), at + window);
        for (size_t i = at; i < end; ++i) sum += double(samples[i]) * samples[i];
        // The sum is divided by the full window even when the sound is shorter. A constant 0.5
        // lasting half a window therefore measures sqrt(0.125) ≈ 0.354, not 0.5.
        loudest = std::max(loudest, std::sqrt(sum / double(window)));
    }
    return loudest;
}

}  // namespace

// The whole source file is parsed before any sound is rendered, so a syntax error writes nothing.
// Slots follow the order of the effects in the file. A silent effect or a failed write stops the
// run, and the files written before it remain.
bool MakeSoundEffects(const std::string& sourcePath, const std::string& outDir, double peakLevel,
                      double loudnessCeiling) {
    std::ifstream file(sourcePath);
    if (!file) return Fail(sourcePath, "cannot open");
    std::vector<Effect> effects;
    std::string line;
    int lineNo = 0;
    while (std::getline(file, line)) {
        ++lineNo;
        std::string where = sourcePath + ":" + std::to_string(lineNo);
        StripSourceComment(line);
        std::istringstream in(line);
        std::string word;
        // Blank lines and lines left empty by StripSourceComment are skipped.
        if (!(in >> word)) continue;
        if (word == "effect") {
            effects.emplace_back();
            in >> effects.back().fileName;
            // The word after "effect" is the file name. The rest of the line, without its leading
            // spaces, is the comment.
            std::getline(in >> std::ws, effects.back().comment);
        } else if (word == "layer" && !effects.empty()) {
            effects.back().layers.emplace_back();
            if (!ParseLayer(in, effects.back().layers.back(), where)) return false;
        } else {
            return Fail(where, "unexpected " + word);
        }
    }
    // Binary mode keeps the line ends as "\n" whatever the platform.
    std::ofstream list(outDir + "/0sndcfg.txt", std::ios::binary);
    list << "# Sound effects in slot order (slot 0 first); lines starting with # are skipped.\n";
    // The noise state starts from this one value for the whole run and is handed to every AddNote
    // call in file order, so the same source gives the same output.
    uint32_t noise = 0x2545F491u;
    int slot = 0;
    for (const Effect& e : effects) {
        double seconds = 0.0;
        for (const Layer& l : e.layers) {
            // An effect lasts until its latest layer ends, release included. Kick and snare layers
            // always count as 0.22 s after their start. For example, a layer at 0.1 s with length
            // 0.2 and release 0.05 ends at 0.35 s, and a snare at 0.3 s ends at 0.52 s, giving
            // 0.52 s.
            double end = l.start + l.length + l.voice.release;
            if (l.voice.wave == Wave::Kick || l.voice.wave == Wave::Snare) end = l.start + 0.22;
            seconds = std::max(seconds, end);
        }
        // 10 ms of silence is added at the end. An effect with no layers gets only those 10 ms and
        // then fails the silence check.
        std::vector<float> samples(size_t((seconds + 0.01) * SAMPLE_RATE), 0.0f);
        for (const Layer& l : e.layers)
            AddNote(samples, int64_t(l.start * SAMPLE_RATE), l.length, l.frequency, l.voice, false,
                    noise);
        // The filter runs before the peak is measured, so normalisation sees the filtered signal.
        LowPass(samples, 9000.0, false);
        float peak = PeakOf(samples);
        if (peak <= 0.0f) return Fail(sourcePath, e.fileName + " is silent");
        // The effect is first scaled so that its peak equals peakLevel. If the loudest 50 ms is
        // still above the ceiling, the whole effect is scaled down again. For example, with
        // peakLevel 0.5 and a peak of 0.25 the gain is 2. A loudness of 0.3 against a ceiling of
        // 0.2 then multiplies by 2/3, leaving a peak of about 0.333.
        Scale(samples, peakLevel / peak);
        double loudness = LoudestMoment(samples);
        if (loudness > loudnessCeiling) Scale(samples, loudnessCeiling / loudness);
        if (!WriteWave(outDir + "/" + e.fileName, samples))
            return Fail(outDir + "/" + e.fileName, "cannot write");
        // Each effect adds a "# slot: comment" line followed by its file name, and the slot counts
        // up from 0.
        list << "# " << slot++ << ": " << e.comment << "\n" << e.fileName << "\n";
    }
    // The result reports the list stream's state after the last line was written.
    return bool(list);
}
