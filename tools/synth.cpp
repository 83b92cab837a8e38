// Voices, envelopes and drums of the generator's synthesiser, and the WAVE and MP3 writers.
#include "tools/synth.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double TWO_PI = 6.283185307179586;

// xorshift32: the noise voice's source; the caller keeps the state so output is repeatable.
float NextNoise(uint32_t& s) {
    // The three shifts are the xorshift32 step, so a state of zero stays zero and the seed must be
    // non-zero. float(s)/2^31 - 1 maps the 32-bit range onto [-1, 1).
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return float(s) / 2147483648.0f - 1.0f;
}

// A linear rise over attack, a linear fall to sustain over decay, then a hold. With attack 0.01,
// decay 0.1 and sustain 0.5, t = 0.06 gives 1 - 0.5*0.05/0.1 = 0.75.
double Envelope(const Voice& v, double t, double held) {
    double level;
    if (t < v.attack) {
        level = t / v.attack;
    } else if (t < v.attack + v.decay) {
        level = 1.0 - (1.0 - v.sustain) * (t - v.attack) / v.decay;
    } else {
        level = v.sustain;
    }
    if (t >= held) {
        double r = (t - held) / v.release;
        // The level at the moment of release comes from calling again just before held, with a
        // release time one second later so the inner call cannot take this branch. A note released
        // during its attack therefore fades from its partial level, not from 1.
        double atRelease = Envelope(v, held - 1e-9, held + 1.0);
        level = r >= 1.0 ? 0.0 : atRelease * (1.0 - r);
    }
    return level;
}

double Oscillator(Wave w, double phase, double duty, uint32_t& noise) {
    // Only the fractional part of phase matters, so phase may grow without bound across a note.
    double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Square: return p < duty ? 1.0 : -1.0;
        // The triangle is -1 at p 0, +1 at p 0.5 and back through 0 at p 0.75.
        case Wave::Triangle: return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
        case Wave::Saw: return 2.0 * p - 1.0;
        case Wave::Sine: return std::sin(TWO_PI * p);
        // Noise and any other value fall through to the noise source. AddNote handles the drums
        // itself and never passes them here.
        default: return NextNoise(noise);
    }
}

}  // namespace

// An unknown name returns false and leaves wave unchanged.
bool ParseWave(const std::string& name, Wave& wave) {
    static const struct {
        const char* name;
        Wave wave;
    } names[] = {{"square", Wave::Square}, {"triangle", Wave::Triangle},
                 {"saw", Wave::Saw},       {"sine", Wave::Sine},
                 {"noise", Wave::Noise},   {"kick", Wave::Kick},
                 {"snare", Wave::Snare},   {"hat", Wave::Hat}};
    for (const auto& n : names)
        if (name == n.name) {
            wave = n.wave;
            return true;
        }
    return false;
}

double NoteFrequency(int midiNote) {
    // Equal temperament from note 69 at 440 Hz: each semitone multiplies by 2^(1/12), so note 60
    // gives about 261.63 Hz.
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// Accepts a lower-case letter, an optional '#' or 'b', then one octave digit 0-8. "c4" gives 12*5
// + 0 = 60, "a4" gives 69, "bb3" gives 12*4 + 10 = 58; anything else gives -1.
int ParseNoteName(const std::string& text) {
    static const int offsets[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (text.size() < 2 || text[0] < 'a' || text[0] > 'g') return -1;
    int note = offsets[text[0] - 'a'];
    size_t i = 1;
    // A 'b' counts as a flat only when something follows it, so "cb4" gives 59 while "cb" is
    // rejected by the octave check.
    if (text[i] == '#')
        ++note, ++i;
    else if (text[i] == 'b' && i + 1 < text.size())
        --note, ++i;
    if (i + 1 != text.size() || text[i] < '0' || text[i] > '8') return -1;
    return 12 * (text[i] - '0' + 1) + note;
}

// Adds into buffer, so overlapping notes sum and the mix can exceed ±1 until it is scaled. A tone
// lasts its held time plus release; drums last a fixed 0.22, 0.18 or 0.05 seconds whatever seconds
// is.
void AddNote(std::vector<float>& buffer, int64_t start, double seconds, double frequency,
             const Voice& v, bool wrap, uint32_t& noise) {
    const int64_t n = int64_t(buffer.size());
    double total = seconds + v.release;
    if (v.wave == Wave::Kick || v.wave == Wave::Snare || v.wave == Wave::Hat)
        total = v.wave == Wave::Kick ? 0.22 : v.wave == Wave::Snare ? 0.18 : 0.05;
    int64_t count = int64_t(total * SAMPLE_RATE);
    double phase = 0.0, tonePhase = 0.0;
    float lowState = 0.0f;
    for (int64_t i = 0; i < count; ++i) {
        int64_t at = start + i;
        // With wrap, samples past the end fold back to the start, so a note near a loop's end
        // rings on into its beginning; without wrap the tail is cut. A negative position keeps its
        // sign under % and is skipped.
        if (wrap)
            at %= n;
        else if (at >= n)
            break;
        if (at < 0) continue;
        double t = double(i) / SAMPLE_RATE;
        double s = 0.0;
        switch (v.wave) {
            // The kick's pitch starts at 150 Hz and falls toward 45 Hz with a time constant of
            // 1/28 s, while its level decays half as fast.
            case Wave::Kick: {
                // A sine falling from 150 Hz to 45 Hz, with a short click of attack.
                double f = 45.0 + 105.0 * std::exp(-t * 28.0);
                tonePhase += f / SAMPLE_RATE;
                s = std::sin(TWO_PI * tonePhase) * std::exp(-t * 14.0);
                break;
            }
            case Wave::Snare: {
                // A fixed 190 Hz body that dies quickly, plus noise that lasts a little longer.
                tonePhase += 190.0 / SAMPLE_RATE;
                double body = std::sin(TWO_PI * tonePhase) * std::exp(-t * 30.0);
                s = 0.45 * body + 0.7 * NextNoise(noise) * std::exp(-t * 18.0);
                break;
            }
            case Wave::Hat: {
                // High-passed noise: the noise minus its own low-passed copy.
                float raw = NextNoise(noise);
                // lowState is this filter's memory here and the held noise value in the default
                // case; a note only ever uses one of the two.
                lowState += 0.35f * (raw - lowState);
                s = (raw - lowState) * std::exp(-t * 70.0);
                break;
            }
            default: {
                // slide is in semitones per second. Vibrato starts 0.08 s into the note, so the
                // attack keeps a steady pitch.
                double semis = v.slide * t;
                if (v.vibratoDepth > 0.0 && t > 0.08)
                    semis += v.vibratoDepth * std::sin(TWO_PI * v.vibratoRate * (t - 0.08));
                double f = frequency * std::pow(2.0, semis / 12.0);
                if (v.wave == Wave::Noise) {
                    // Sample-and-hold noise: its pitch follows the note's frequency.
                    double before = phase;
                    phase += f / SAMPLE_RATE;
                    // A new random value is drawn on the first sample and whenever phase crosses a
                    // whole number, so a 1000 Hz note draws 1000 values a second.
                    if (i == 0 || std::floor(phase) != std::floor(before))
                        lowState = NextNoise(noise);
                    s = lowState * Envelope(v, t, seconds);
                } else {
                    phase += f / SAMPLE_RATE;
                    s = Oscillator(v.wave, phase, v.duty, noise) * Envelope(v, t, seconds);
                }
                break;
            }
        }
        // volume is applied last, after the envelope.
        buffer[size_t(at)] += float(s * v.volume);
    }
}

void LowPass(std::vector<float>& buffer, double cutoffHz, bool wrap) {
    if (buffer.empty()) return;
    // A one-pole filter: a is the share of the gap to each new input that is closed per sample, so
    // a higher cutoff tracks the input more closely.
    double a = 1.0 - std::exp(-TWO_PI * cutoffHz / SAMPLE_RATE);
    double y = 0.0;
    // On a loop, one warm-up pass over the end lets the filter enter the start in its
    // steady state, so the filtered loop stays seamless.
    if (wrap)
        for (float x : buffer) y += a * (x - y);
    for (float& x : buffer) {
        y += a * (x - y);
        x = float(y);
    }
}

float PeakOf(const std::vector<float>& buffer) {
    float peak = 0.0f;
    // The largest absolute sample; an empty buffer gives 0.
    for (float x : buffer) peak = std::max(peak, std::fabs(x));
    return peak;
}

double RmsOf(const std::vector<float>& buffer) {
    double sum = 0.0;
    for (float x : buffer) sum += double(x) * x;
    // An empty buffer gives 0 instead of dividing by zero.
    return buffer.empty() ? 0.0 : std::sqrt(sum / double(buffer.size()));
}

void Scale(std::vector<float>& buffer, double factor) {
    for (float& x : buffer) x = float(x * factor);
}

namespace {

int16_t ToPcm(float x) {
    // Clamping first keeps out-of-range samples from wrapping around; ±1 maps to ±32767.
    double v = std::clamp(double(x), -1.0, 1.0) * 32767.0;
    return int16_t(std::lround(v));
}

}  // namespace

bool WriteWave(const std::string& path, const std::vector<float>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto put32 = [f](uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto put16 = [f](uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    // Two bytes per 16-bit mono sample. The RIFF size adds the 36 header bytes that follow it
    // before the samples: "WAVE", the 24-byte fmt chunk and the data chunk's 8-byte header.
    uint32_t dataSize = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(36 + dataSize);
    std::fwrite("WAVEfmt ", 1, 8, f);
    // fmt chunk: 16 bytes long, holding PCM, one channel, the rate, a byte rate of rate*2, a block
    // align of 2 and 16 bits per sample.
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(SAMPLE_RATE);
    put32(SAMPLE_RATE * 2);
    put16(2);
    put16(16);
    std::fwrite("data", 1, 4, f);
    put32(dataSize);
    // Each sample goes out as a little-endian two's-complement 16-bit value through put16.
    for (float x : samples) put16(uint16_t(ToPcm(x)));
    return std::fclose(f) == 0;
}

bool WriteMp3(const std::string& path, const std::vector<float>& samples) {
    lame_global_flags* lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, SAMPLE_RATE);
    lame_set_out_samplerate(lame, SAMPLE_RATE);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, 96);
    lame_set_quality(lame, 5);
    // The Info tag stays on: it tells gapless decoders how much padding to trim at the loop.
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    std::vector<short> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) pcm[i] = ToPcm(samples[i]);
    // The buffer is sized from the sample count with extra room, because the flush writes its
    // bytes into whatever space remains after the encoded data.
    std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200 + 16384);
    // The same buffer is passed as both channels; the encoder is set to mono.
    int size = lame_encode_buffer(lame, pcm.data(), pcm.data(), int(pcm.size()), out.data(),
                                  int(out.size()));
    if (size < 0) {
        lame_close(lame);
        return false;
    }
    int tail = lame_encode_flush(lame, out.data() + size, int(out.size()) - size);
    if (tail < 0) {
        lame_close(lame);
        return false;
    }
    size += tail;
    // Opened for update rather than write-only, since the tag step goes back into the file after
    // the data is written.
    FILE* f = std::fopen(path.c_str(), "w+b");
    if (!f) {
        lame_close(lame);
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, size_t(size), f) == size_t(size);
    // The Info frame at the start is written last, once the encoder knows the totals.
    if (ok) lame_mp3_tags_fid(lame, f);
    lame_close(lame);
    return std::fclose(f) == 0 && ok;
}

// A '#' starts a comment only at the start of a line or after a space or tab, so sharps in note
// names survive. "c#4 d4 # lead" is cut to "c#4 d4 ", keeping the trailing space.
void StripSourceComment(std::string& line) {
    for (size_t hash = line.find('#'); hash != std::string::npos; hash = line.find('#', hash + 1)) {
        if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') {
            line.resize(hash);
            return;
        }
    }
}
