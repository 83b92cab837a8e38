// Music: a small text notation (instruments, parts of note lists, a song order) turned into
// audio. A note's tail that runs past the loop's end is wrapped to its start, so the loop joins
// without a seam.
#include "tools/music.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/synth.h"

namespace {

// The drum flag decides both how channel lines are read, as step patterns, and how events are
// played, as hits without pitch or length.
struct Instrument {
    Voice voice;
    bool drum = false;
};

// step is the offset in sixteenths from the start of the part and length is the duration in steps.
// velocity multiplies the instrument's volume: 1.0, or 0.55 for a drum hit written as 'o'.
struct Event {
    int step = 0, length = 0;
    std::vector<int> notes;  // MIDI numbers; empty for a drum hit
    double velocity = 1.0;
};

struct Channel {
    std::string instrument;
    std::vector<Event> events;
    // Counts every step the line covers, rests included. MakeMusic requires it to equal the part's
    // Length.
    int length = 0;  // in steps (sixteenth notes)
};

struct Part {
    std::vector<Channel> channels;
    // A part is as long as its longest channel.
    int Length() const {
        int n = 0;
        for (const auto& c : channels) n = std::max(n, c.length);
        return n;
    }
};

struct Track {
    std::string fileName;
    double tempo = 120.0;
    std::map<std::string, Instrument> instruments;
    std::map<std::string, Part> parts;
    // The shift is a number of semitones added to every MIDI note of that part when it is played
    // in the song.
    std::vector<std::pair<std::string, int>> song;  // part name, transposition
};

bool Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "make_data: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

// Values are read as numbers. A value that is not a number stops the loop without an error, and
// the remaining keys are ignored.
bool ParseInstrument(std::istringstream& in, Instrument& ins, const std::string& where) {
    std::string waveName, key;
    in >> waveName;
    if (!ParseWave(waveName, ins.voice.wave)) return Fail(where, "unknown wave " + waveName);
    // Kick, snare and hat instruments are drums, so their channel lines are read as step patterns.
    ins.drum = ins.voice.wave == Wave::Kick || ins.voice.wave == Wave::Snare ||
               ins.voice.wave == Wave::Hat;
    double value;
    while (in >> key >> value) {
        Voice& v = ins.voice;
        if (key == "volume")
            v.volume = value;
        else if (key == "duty")
            v.duty = value;
        else if (key == "attack")
            v.attack = value;
        else if (key == "decay")
            v.decay = value;
        else if (key == "sustain")
            v.sustain = value;
        else if (key == "release")
            v.release = value;
        else if (key == "vibrato")
            v.vibratoDepth = value;
        else if (key == "rate")
            v.vibratoRate = value;
        else
            return Fail(where, "unknown instrument setting " + key);
    }
    return true;
}

// One channel line of a part: "name: c4,4 e4 g4,2 r,2" or, for drums, "name: x...x.o.".
bool ParseChannel(const std::string& line, const Track& track, Channel& ch,
                  const std::string& where) {
    size_t colon = line.find(':');
    std::istringstream head(line.substr(0, colon));
    head >> ch.instrument;
    auto found = track.instruments.find(ch.instrument);
    // When there is no colon, substr(0, npos) takes the whole line. The test fails in that case,
    // so substr(colon + 1) is never reached with npos.
    if (colon == std::string::npos || found == track.instruments.end())
        return Fail(where, "unknown instrument in: " + line);
    std::istringstream in(line.substr(colon + 1));
    std::string token;
    // The length carries over, so a token without ",n" reuses the last length on the line. For
    // "c4,4 e4 g4,2 r,2", c4 plays at step 0 and e4 at step 4, both for 4 steps. g4 plays at step
    // 8 for 2 steps, the rest fills steps 10 and 11, and the channel is 12 steps long.
    int length = 4;
    while (in >> token) {
        if (found->second.drum) {
            // Each character of a drum token is one step: 'x' is a full hit, 'o' a softer one and
            // '.' silence. "x..o" gives hits at steps 0 and 3 and a length of 4.
            for (char c : token) {
                if (c == 'x' || c == 'o')
                    ch.events.push_back({ch.length, 1, {}, c == 'x' ? 1.0 : 0.55});
                else if (c != '.')
                    return Fail(where, "bad drum step in " + token);
                ++ch.length;
            }
            continue;
        }
        std::string notes = token;
        size_t comma = token.find(',');
        if (comma != std::string::npos) {
            notes = token.substr(0, comma);
            length = std::atoi(token.c_str() + comma + 1);
            if (length <= 0) return Fail(where, "bad length in " + token);
        }
        Event e{ch.length, length, {}, 1.0};
        // A rest adds no event but still moves time forward.
        if (notes != "r") {
            std::istringstream chord(notes);
            std::string one;
            // A chord such as "c4+e4+g4" becomes a single event with three notes that all start
            // together.
            while (std::getline(chord, one, '+')) {
                int midi = ParseNoteName(one);
                if (midi < 0) return Fail(where, "bad note " + one);
                e.notes.push_back(midi);
            }
            ch.events.push_back(e);
        }
        ch.length += length;
    }
    return true;
}

// Reading is line by line with state. part points into the current track's map, and map entries
// keep their address when more are added. Once a part is open, any line that does not start with a
// keyword is read as a channel line, until an "end" line or a new track.
bool ReadTracks(const std::string& path, std::vector<Track>& tracks) {
    std::ifstream file(path);
    if (!file) return Fail(path, "cannot open");
    std::string line;
    int lineNo = 0;
    Part* part = nullptr;
    while (std::getline(file, line)) {
        ++lineNo;
        std::string where = path + ":" + std::to_string(lineNo);
        StripSourceComment(line);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        if (word == "track") {
            tracks.emplace_back();
            in >> tracks.back().fileName >> tracks.back().tempo;
            part = nullptr;
            continue;
        }
        if (tracks.empty()) return Fail(where, "no track begun");
        Track& t = tracks.back();
        if (word == "instrument") {
            std::string name;
            in >> name;
            // Reusing an instrument name keeps the old entry. Its wave and drum flag are replaced,
            // and any setting not given on the new line keeps its old value.
            if (!ParseInstrument(in, t.instruments[name], where)) return false;
        } else if (word == "part") {
            std::string name;
            in >> name;
            // Reopening a part adds channels to it instead of replacing it.
            part = &t.parts[name];
        } else if (word == "end") {
            part = nullptr;
        } else if (word == "song") {
            std::string entry;
            while (in >> entry) {
                // "verse+2" plays the part up 2 semitones and "verse-12" an octave down, while a
                // name with no sign plays unshifted. A part must be defined before the song line
                // that names it.
                size_t sign = entry.find_first_of("+-");
                int shift = sign == std::string::npos ? 0 : std::atoi(entry.c_str() + sign);
                std::string name = entry.substr(0, sign);
                if (!t.parts.count(name)) return Fail(where, "unknown part " + name);
                t.song.emplace_back(name, shift);
            }
        } else if (part) {
            Channel ch;
            // The whole line is passed, because its first word is the instrument's name.
            if (!ParseChannel(line, t, ch, where)) return false;
            part->channels.push_back(ch);
        } else {
            return Fail(where, "unexpected " + word);
        }
    }
    return true;
}

std::vector<float> Render(const Track& t) {
    int steps = 0;
    for (const auto& [name, shift] : t.song) steps += t.parts.at(name).Length();
    // A step is a sixteenth note, a quarter of a beat. At 120 bpm a step lasts 0.125 s.
    const double samplesPerStep = SAMPLE_RATE * 60.0 / t.tempo / 4.0;
    const double secondsPerStep = 60.0 / t.tempo / 4.0;
    std::vector<float> buffer(size_t(std::llround(steps * samplesPerStep)), 0.0f);
    uint32_t noise = 0x9E3779B9u;
    int at = 0;
    for (const auto& [name, shift] : t.song) {
        const Part& part = t.parts.at(name);
        for (const Channel& ch : part.channels) {
            const Instrument& ins = t.instruments.at(ch.instrument);
            for (const Event& e : ch.events) {
                // Each start is rounded from its exact step position, so rounding errors do not
                // build up over a long song.
                int64_t start = std::llround((at + e.step) * samplesPerStep);
                Voice v = ins.voice;
                v.volume *= e.velocity;
                if (ins.drum) {
                    // A drum hit is given a length and frequency of zero.
                    AddNote(buffer, start, 0.0, 0.0, v, true, noise);
                    continue;
                }
                // Legato-ish: the note is held a little less than its length, then released.
                double held = e.length * secondsPerStep * 0.9;
                for (int n : e.notes)
                    AddNote(buffer, start, held, NoteFrequency(n + shift), v, true, noise);
            }
        }
        // The next part starts where this one ends, at its longest channel's length.
        at += part.Length();
    }
    return buffer;
}

}  // namespace

// Every track is read and checked before any is written. Each one is then rendered, filtered,
// brought to a peak of 0.8, faded at both ends and written. Its name, duration and RMS are added
// to made, and make_data uses the smallest RMS as the loudness ceiling for the effects.
bool MakeMusic(const std::string& sourcePath, const std::string& outDir,
               std::vector<RenderedTrack>& made) {
    std::vector<Track> tracks;
    if (!ReadTracks(sourcePath, tracks)) return false;
    for (const Track& t : tracks) {
        if (t.song.empty()) return Fail(sourcePath, t.fileName + " has no song order");
        // Every line of a part must last as long as the part: a line cut short or run long
        // would shift the parts after it out of time.
        for (const auto& [name, part] : t.parts)
            for (const Channel& ch : part.channels)
                if (ch.length != part.Length())
                    return Fail(sourcePath, t.fileName + " part " + name + ": " + ch.instrument +
                                                " lasts " + std::to_string(ch.length) +
                                                " steps, not " + std::to_string(part.Length()));
        std::vector<float> samples = Render(t);
        LowPass(samples, 6500.0, true);
        float peak = PeakOf(samples);
        // A silent track is left unscaled, which avoids dividing by zero.
        if (peak > 0.0f) Scale(samples, 0.8 / peak);
        // Short fades at both ends: where a decoder pads the loop with silence, the join
        // dips for a few milliseconds instead of clicking.
        const int fade = SAMPLE_RATE * 3 / 1000;
        for (int i = 0; i < fade && i < int(samples.size()); ++i) {
            // g rises from 0 to (fade - 1) / fade, so the first and last samples become zero. A
            // track shorter than two fades has its ends overlap, and the samples where they meet
            // are scaled twice.
            double g = double(i) / fade;
            samples[size_t(i)] = float(samples[size_t(i)] * g);
            samples[samples.size() - 1 - size_t(i)] =
                float(samples[samples.size() - 1 - size_t(i)] * g);
        }
        if (!WriteMp3(outDir + "/" + t.fileName, samples))
            return Fail(outDir + "/" + t.fileName, "cannot write");
        // The duration in seconds is the sample count divided by SAMPLE_RATE. The RMS is measured
        // after the fades.
        made.push_back({t.fileName, double(samples.size()) / SAMPLE_RATE, RmsOf(samples)});
    }
    return true;
}
