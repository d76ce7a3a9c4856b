// The sounds of play, as 16-bit mono WAVE at 22050 Hz:
//   res-gen music <out.wav> basic|basic-piano|boss|halloween
//       the in-game music: loops of whole bars whose last notes ring on into the start, so that
//       the piece repeats without a seam
//   res-gen impact <out.wav> hit-wood|hit-stone|hit-metal|hit-brick|break-wood|break-steel|
//                             break-brick|enemy-destroyed
//       what actors sound like when they hit each other and when they break
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "korva-math.h"
#include "res-gen-kit.h"

namespace {

// Synthesises the music and impact sounds from sine waves and filtered noise, with no recorded
// samples. Each sound is built by adding voices, functions of the seconds since their own start,
// into one float buffer, which is then scaled, clipped and turned into 16-bit samples for the WAVE
// writer. Music reads its notes from constant score tables and mixes into a looping buffer; the
// impact sounds use one that cuts off at its end. Noise voices carry filter and random state from
// sample to sample, so they rely on the buffer calling them once per sample in time order.
const int kRate = 22050;

// Twelve semitones double the pitch: 3 gives about 523 Hz, and -21 gives 440 * 2^-1.75, about 131
// Hz.
float Frequency(int semitones_from_a4) { return 440.0f * std::pow(2.0f, semitones_from_a4 / 12.0f); }

// A buffer of fixed length; a voice running past the end wraps round to the start when the
// buffer is a loop, and is cut there otherwise.
class SampleBuffer {
  public:
    SampleBuffer(float seconds, bool loop) : samples_((size_t)(seconds * kRate), 0.0f), loop_(loop) {}
    // Calls the voice before returning, once per sample with t rising from 0, so a lambda may
    // capture the caller's locals by reference and keep state between calls. Samples are added to
    // what is there, so voices overlap freely.
    void Add(float at, float length, const std::function<float(float t)> &voice) {
        // Times are cut down to whole samples: a start at 0.15 s is 3307.5 samples in and lands on
        // 3307.
        size_t start = (size_t)(at * kRate), count = (size_t)(length * kRate);
        for (size_t i = 0; i < count; i++) {
            size_t index = start + i;
            if (index >= samples_.size()) {
                if (!loop_)
                    break;
                // In the 4.8 s basic loop, the last bass note starts at 4.5 s and lasts 0.36 s, so
                // its final 0.06 s is added to the opening.
                index %= samples_.size();
            }
            float t = (float)i / kRate;
            // The last 20 ms fade linearly towards zero, so a voice that is still sounding at its
            // end doesn't stop with a click.
            samples_[index] += voice(t) * std::min(1.0f, (length - t) / 0.02f);
        }
    }
    std::vector<int16_t> Samples(float gain) const {
        std::vector<int16_t> out;
        out.reserve(samples_.size());
        // Overlapping voices can add up to more than 1, so the value is clamped after the gain;
        // unclamped, it could exceed the int16_t range.
        for (float v : samples_)
            out.push_back((int16_t)std::lround(std::max(-1.0f, std::min(1.0f, v * gain)) * 32767.0f));
        return out;
    }

  private:
    std::vector<float> samples_;
    bool loop_;
};

// Linear fade-in from 0 to 1 that avoids a click at the start; seconds must be above zero.
float Attack(float t, float seconds) { return std::min(1.0f, t / seconds); }

// Instruments: a soft square-ish lead, a round bass, a piano-like pluck, a kick and a hat.
float Lead(float f, float t) {
    // Only odd harmonics (1, 3 and 5) are added, with falling strength, which leans the sine
    // towards a square wave.
    float tone = std::sin(kTwoPi * f * t) + 0.3f * std::sin(3 * kTwoPi * f * t) +
                 0.12f * std::sin(5 * kTwoPi * f * t);
    return tone * std::exp(-t * 3.0f) * Attack(t, 0.01f) * 0.22f;
}
float Bass(float f, float t) {
    return (std::sin(kTwoPi * f * t) + 0.4f * std::sin(2 * kTwoPi * f * t)) * std::exp(-t * 4.0f) *
           Attack(t, 0.005f) * 0.35f;
}
float Piano(float f, float t) {
    // The upper harmonics have extra decays of their own, so the note starts bright and mellows as
    // it fades.
    float tone = std::sin(kTwoPi * f * t) + 0.5f * std::sin(2 * kTwoPi * f * t) * std::exp(-t * 3) +
                 0.2f * std::sin(3 * kTwoPi * f * t) * std::exp(-t * 5);
    return tone * std::exp(-t * 2.2f) * Attack(t, 0.003f) * 0.25f;
}
float Kick(float t) {
    // This is the integral of a falling pitch, 50 + 110 * exp(-30t) Hz, so the drum drops from 160
    // Hz towards 50. Multiplying that pitch by t instead would bend the sweep wrongly.
    float phase = kTwoPi * (50.0f * t + 110.0f / 30.0f * (1.0f - std::exp(-t * 30.0f)));
    return std::sin(phase) * std::exp(-t * 14.0f) * 0.6f;
}

// The score must fill the bars: eight melody entries and four bass entries a bar, so 32 and 16 for
// four bars. Extra entries would wrap round and sound over the start.
struct Piece {
    float beat;                  // seconds
    int bars;                    // of four beats
    std::vector<int> melody;     // one note (semitones from A4) per half beat; 99 rests
    std::vector<int> bass;       // one note per beat, over the whole piece
    // Plays the melody only; the bass line has its own fixed voice.
    float (*instrument)(float f, float t);
    bool drums;
};

std::vector<int16_t> Music(const Piece &piece) {
    float length = piece.beat * 4.0f * (float)piece.bars;
    SampleBuffer mix(length, true);
    for (size_t i = 0; i < piece.melody.size(); i++) {
        // A rest still takes up its half beat, because start times come from the index.
        if (piece.melody[i] == 99)
            continue;
        float f = Frequency(piece.melody[i]);
        // Notes start half a beat apart but last one and a half, so up to three ring together.
        mix.Add((float)i * piece.beat * 0.5f, piece.beat * 1.5f,
                [&](float t) { return piece.instrument(f, t); });
    }
    for (size_t i = 0; i < piece.bass.size(); i++) {
        float f = Frequency(piece.bass[i]);
        mix.Add((float)i * piece.beat, piece.beat * 1.2f, [=](float t) { return Bass(f, t); });
        // Even bass entries are the first and third beats of each bar.
        if (piece.drums && i % 2 == 0)
            mix.Add((float)i * piece.beat, 0.3f, Kick);
    }
    return mix.Samples(0.8f);
}

const Piece kBasic = {0.3f, 4,
                      {3, 7, 10, 7, 12, 10, 7, 99, 5, 8, 12, 8, 15, 12, 8, 99,
                       3, 7, 10, 7, 12, 10, 15, 14, 12, 10, 7, 5, 3, 99, 99, 99},
                      {-21, -21, -14, -14, -19, -19, -12, -12, -21, -21, -14, -14, -16, -16, -21, -21},
                      Lead, true};
const Piece kBasicPiano = {0.36f, 4,
                           {15, 12, 8, 12, 15, 17, 15, 99, 13, 10, 7, 10, 13, 15, 13, 99,
                            12, 8, 5, 8, 12, 13, 12, 10, 8, 7, 8, 10, 8, 99, 99, 99},
                           {-16, -16, -9, -9, -18, -18, -11, -11, -19, -19, -12, -12, -16, -16, -9, -9},
                           Piano, false};
const Piece kBoss = {0.22f, 4,
                     {-2, -2, 1, -2, 4, 3, 1, -2, -2, -2, 1, -2, 6, 4, 3, 1,
                      -2, -2, 1, -2, 4, 3, 1, -2, 8, 6, 4, 3, 1, -1, -2, 99},
                     {-26, -26, -26, -26, -23, -23, -26, -26, -26, -26, -26, -26, -21, -21, -23, -23},
                     Lead, true};
const Piece kHalloween = {0.34f, 4,
                          {0, 3, 6, 3, 8, 6, 3, 99, -1, 2, 5, 2, 7, 5, 2, 99,
                           0, 3, 6, 3, 8, 6, 11, 10, 8, 6, 3, 2, 0, 99, 99, 99},
                          {-24, -24, -17, -17, -25, -25, -18, -18, -24, -24, -17, -17, -22, -22, -24, -24},
                          Piano, true};

// A short burst of filtered noise with a tone under it: wood knocks, stone thuds, metal rings.
std::vector<int16_t> Impact(float length, float low_pass, float tone, float tone_decay,
                            float noise_decay, uint32_t seed) {
    Random random(seed);
    float smoothed = 0.0f;
    SampleBuffer mix(length, false);
    mix.Add(0.0f, length, [&](float t) {
        float noise = random.Unit() * 2.0f - 1.0f;
        smoothed += (noise - smoothed) * low_pass;
        float ring = tone > 0.0f ? std::sin(kTwoPi * tone * t) * std::exp(-t * tone_decay) : 0.0f;
        return (smoothed * std::exp(-t * noise_decay) + 0.6f * ring) * Attack(t, 0.002f);
    });
    return mix.Samples(0.9f);
}

// Splintering: several cracks one after another.
std::vector<int16_t> BreakWood() {
    Random random(0xb0a4du);
    SampleBuffer mix(0.5f, false);
    for (int crack = 0; crack < 5; crack++) {
        // Cracks start about 70 ms apart with some jitter and last 120 ms, so neighbours overlap.
        // The start is drawn before the pitch; swapping the two draws changes the sound.
        float at = 0.07f * (float)crack + 0.02f * random.Unit();
        float pitch = 300.0f + 250.0f * random.Unit();
        mix.Add(at, 0.12f, [=](float t) {
            return std::sin(kTwoPi * pitch * t) * std::exp(-t * 35.0f) * (crack == 0 ? 1.0f : 0.6f);
        });
    }
    return mix.Samples(0.8f);
}

// Steel giving way: a bent groan under a clang that rings on.
std::vector<int16_t> BreakSteel() {
    SampleBuffer mix(0.9f, false);
    mix.Add(0.0f, 0.9f, [](float t) {
        // The groan's pitch is the slope of this phase, 180 - 120t Hz, sliding from 180 Hz to 72
        // Hz at 0.9 s.
        float groan = std::sin(kTwoPi * (180.0f * t - 60.0f * t * t)) * std::exp(-t * 4.0f);
        float clang = std::sin(kTwoPi * 820.0f * t) * std::exp(-t * 7.0f) +
                      0.5f * std::sin(kTwoPi * 1230.0f * t) * std::exp(-t * 9.0f);
        return (0.5f * groan + 0.5f * clang) * Attack(t, 0.002f);
    });
    return mix.Samples(0.85f);
}

// Bricks tumbling apart: a crumbling rush of low noise with knocks in it.
std::vector<int16_t> BreakBrick() {
    Random random(0xb41cu);
    float smoothed = 0.0f;
    SampleBuffer mix(0.6f, false);
    mix.Add(0.0f, 0.6f, [&](float t) {
        float noise = random.Unit() * 2.0f - 1.0f;
        smoothed += (noise - smoothed) * 0.08f;
        // The strong smoothing takes away most of the noise's level, and the factor 2.2 brings
        // some back.
        return smoothed * 2.2f * std::exp(-t * 6.0f) * Attack(t, 0.004f);
    });
    for (int knock = 0; knock < 4; knock++) {
        // These draws follow all those made by the noise above, so changing its length also shifts
        // the knocks' times and pitches.
        float at = 0.05f + 0.1f * (float)knock + 0.03f * random.Unit();
        float pitch = 110.0f + 60.0f * random.Unit();
        mix.Add(at, 0.1f, [=](float t) { return std::sin(kTwoPi * pitch * t) * std::exp(-t * 40.0f) * 0.7f; });
    }
    return mix.Samples(0.85f);
}

// A low boom that falls away, with a rattle.
std::vector<int16_t> EnemyDestroyed() {
    Random random(0xde57u);
    float smoothed = 0.0f;
    SampleBuffer mix(0.8f, false);
    mix.Add(0.0f, 0.8f, [&](float t) {
        // Integral of 45 + 120 * exp(-8t) Hz: the boom falls from 165 Hz to about 99 at 0.1 s and
        // on towards 45.
        float phase = kTwoPi * (45.0f * t + 120.0f / 8.0f * (1.0f - std::exp(-t * 8.0f)));
        float noise = random.Unit() * 2.0f - 1.0f;
        smoothed += (noise - smoothed) * 0.15f;
        return (std::sin(phase) * 0.7f + smoothed * 0.8f) * std::exp(-t * 5.0f) * Attack(t, 0.003f);
    });
    return mix.Samples(0.9f);
}

using Args = std::vector<std::string>;

// Turns the writer's result into the command's status: 0 for written, 1 for failed. The commands
// return 2 for bad arguments, before writing anything.
int Write(const std::string &out, const std::vector<int16_t> &samples) {
    return WriteWave(out.c_str(), samples, kRate) ? 0 : 1;
}

const ResGenCommand music("music", "<out.wav> basic|basic-piano|boss|halloween", [](const Args &a) {
    if (a.size() != 2)
        return 2;
    const struct {
        const char *name;
        const Piece *piece;
    } pieces[] = {{"basic", &kBasic},
                  {"basic-piano", &kBasicPiano},
                  {"boss", &kBoss},
                  {"halloween", &kHalloween}};
    for (const auto &piece : pieces) {
        if (a[1] == piece.name)
            return Write(a[0], Music(*piece.piece));
    }
    return 2;
});

const ResGenCommand impact(
    "impact",
    "<out.wav> hit-wood|hit-stone|hit-metal|hit-brick|break-wood|break-steel|break-brick|"
    "enemy-destroyed",
    [](const Args &a) {
        if (a.size() != 2)
            return 2;
        if (a[1] == "hit-wood")
            return Write(a[0], Impact(0.18f, 0.35f, 220.0f, 30.0f, 40.0f, 0x400du));
        if (a[1] == "hit-stone")
            return Write(a[0], Impact(0.22f, 0.12f, 90.0f, 25.0f, 25.0f, 0x570eu));
        // The slow tone decay makes this one ring: the noise is down to a third after about 20 ms,
        // while the 640 Hz tone still has about 5% of its strength at 0.5 s.
        if (a[1] == "hit-metal")
            return Write(a[0], Impact(0.5f, 0.6f, 640.0f, 6.0f, 50.0f, 0x3e7au));
        if (a[1] == "hit-brick")
            return Write(a[0], Impact(0.2f, 0.2f, 150.0f, 35.0f, 30.0f, 0xb41du));
        if (a[1] == "break-wood")
            return Write(a[0], BreakWood());
        if (a[1] == "break-steel")
            return Write(a[0], BreakSteel());
        if (a[1] == "break-brick")
            return Write(a[0], BreakBrick());
        if (a[1] == "enemy-destroyed")
            return Write(a[0], EnemyDestroyed());
        return 2;
    });

} // namespace
