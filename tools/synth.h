// A small synthesiser for the generated music and sound effects: band-limited-enough chip
// voices (square, triangle, saw, sine, noise), envelopes and drums, mixed into float buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int SAMPLE_RATE = 44100;

enum class Wave { Square, Triangle, Saw, Sine, Noise, Kick, Snare, Hat };

bool ParseWave(const std::string& name, Wave& wave);

struct Voice {
    Wave wave = Wave::Square;
    double volume = 0.3;
    double duty = 0.5;                                                  // square only
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.05;  // seconds / level
    double vibratoDepth = 0.0;                                          // semitones
    double vibratoRate = 5.5;                                           // Hz
    double slide = 0.0;  // semitones per second, for sweeps
};

// Adds one note to the buffer at sample `start`, sounding for `seconds` before its release.
// Samples past the end wrap to the beginning when `wrap` is set (seamless loops).
void AddNote(std::vector<float>& buffer, int64_t start, double seconds, double frequency,
             const Voice& voice, bool wrap, uint32_t& noiseState);

double NoteFrequency(int midiNote);

// Cuts a comment off a line of a note-list source: "#" starts one at the start of the line or
// after a blank, so "c#4" stays a note.
void StripSourceComment(std::string& line);
// "c4", "f#5", "bb3" → MIDI note number; -1 when the text is not a note.
int ParseNoteName(const std::string& text);

// One-pole low-pass over the whole buffer (softens the chip edges); circular when wrap is set.
void LowPass(std::vector<float>& buffer, double cutoffHz, bool wrap);
float PeakOf(const std::vector<float>& buffer);
double RmsOf(const std::vector<float>& buffer);
void Scale(std::vector<float>& buffer, double factor);

bool WriteWave(const std::string& path, const std::vector<float>& samples);
bool WriteMp3(const std::string& path, const std::vector<float>& samples);
