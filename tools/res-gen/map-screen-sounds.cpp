// The world map screen's sounds, as 16-bit mono WAVE at 22050 Hz:
//   res-gen map-sfx <out.wav> move-start|move-land|attack
//       the avatar's hop from a cell (a springy rise), its landing (a soft knock) and the
//       charge onto an enemy's cell (a drum roll under a short fanfare)
//   res-gen map-music <out.wav>
//       the map's music: a calm loop of eight bars whose last notes ring on into its start
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "korva-math.h"
#include "res-gen-kit.h"

namespace {

const int kRate = 22050;

float Note(int semitones_from_a4) { return 440.0f * std::pow(2.0f, semitones_from_a4 / 12.0f); }
float Attack(float t, float seconds) { return std::min(1.0f, t / seconds); }

// Voices mixed into a buffer of fixed length; with `loop` a voice running past the end carries
// on from the start.
class Mixer {
  public:
    Mixer(float seconds, bool loop) : mix_((size_t)(seconds * kRate), 0.0f), loop_(loop) {}
    void Add(float at, float length, const std::function<float(float t)> &voice) {
        size_t start = (size_t)(at * kRate), count = (size_t)(length * kRate);
        for (size_t i = 0; i < count; i++) {
            size_t index = start + i;
            if (index >= mix_.size()) {
                if (!loop_)
                    break;
                index %= mix_.size();
            }
            float t = (float)i / kRate;
            // The last 20 ms fade, so that a voice cut short does not click.
            mix_[index] += voice(t) * std::min(1.0f, (length - t) / 0.02f);
        }
    }
    bool Write(const std::string &out, float gain) const {
        std::vector<int16_t> samples;
        samples.reserve(mix_.size());
        for (float v : mix_)
            samples.push_back(
                (int16_t)std::lround(std::max(-1.0f, std::min(1.0f, v * gain)) * 32767.0f));
        return WriteWave(out.c_str(), samples, kRate);
    }

  private:
    std::vector<float> mix_;
    bool loop_;
};

float Pluck(float f, float t, float decay) {
    float tone = std::sin(kTwoPi * f * t) + 0.4f * std::sin(2 * kTwoPi * f * t) +
                 0.15f * std::sin(3 * kTwoPi * f * t);
    return tone * std::exp(-t * decay) * Attack(t, 0.004f) * 0.4f;
}

// The pitch springs up from 260 Hz towards 700 Hz.
bool MoveStart(const std::string &out) {
    Mixer mix(0.2f, false);
    mix.Add(0.0f, 0.2f, [](float t) {
        float phase = kTwoPi * (700.0f * t - 440.0f / 22.0f * (1.0f - std::exp(-t * 22.0f)));
        return std::sin(phase) * std::exp(-t * 14.0f) * Attack(t, 0.004f);
    });
    return mix.Write(out, 0.6f);
}

// A low knock with a puff of dust.
bool MoveLand(const std::string &out) {
    Random random(0x1a4du);
    float smoothed = 0.0f;
    Mixer mix(0.22f, false);
    mix.Add(0.0f, 0.22f, [&](float t) {
        float phase = kTwoPi * (95.0f * t + 80.0f / 30.0f * (1.0f - std::exp(-t * 30.0f)));
        smoothed += (random.Unit() * 2.0f - 1.0f - smoothed) * 0.08f;
        return (std::sin(phase) * 0.8f + smoothed * 1.5f) * std::exp(-t * 22.0f) *
               Attack(t, 0.002f);
    });
    return mix.Write(out, 0.8f);
}

// A snare roll, then three rising notes.
bool AttackCharge(const std::string &out) {
    Random random(0xa77cu);
    Mixer mix(0.7f, false);
    for (int hit = 0; hit < 6; hit++) {
        float at = 0.04f * (float)hit;
        float level = 0.4f + 0.1f * (float)hit;
        mix.Add(at, 0.08f, [&random, level](float t) {
            return (random.Unit() * 2.0f - 1.0f) * std::exp(-t * 45.0f) * level;
        });
    }
    const int notes[] = {-2, 2, 5};
    for (int i = 0; i < 3; i++)
        mix.Add(0.26f + 0.1f * (float)i, i == 2 ? 0.44f : 0.12f,
                [&, i](float t) { return Pluck(Note(notes[i]), t, i == 2 ? 4.0f : 12.0f); });
    return mix.Write(out, 0.7f);
}

// Eight bars of four beats: a plucked tune in half beats over a walking bass.
bool MapMusic(const std::string &out) {
    const float beat = 0.42f;
    const int rest = 99;
    const std::vector<int> melody = {
        3,  7,    10, 12, 10,   7,    3,    rest, 5,  8,  12, 15, 12, 8,  5,    rest,
        7,  10,   14, 10, 7,    5,    3,    5,    7,  5,  3,  0,  3,  rest, rest, rest,
        3,  7,    10, 12, 15,   12,   10,   7,    8,  12, 15, 17, 15, 12, 8,    rest,
        10, 14,   17, 14, 10,   7,    10,   12,   10, 7,  5,  2,  3,  rest, rest, rest};
    const std::vector<int> bass = {-21, -14, -9, -14, -19, -12, -7, -12,
                                   -17, -10, -5, -10, -21, -14, -9, -14,
                                   -21, -14, -9, -14, -16, -9,  -4, -9,
                                   -14, -7,  -2, -7,  -21, -14, -9, -21};
    Mixer mix(beat * (float)bass.size(), true);
    for (size_t i = 0; i < melody.size(); i++) {
        if (melody[i] == rest)
            continue;
        float f = Note(melody[i]);
        mix.Add((float)i * beat * 0.5f, beat * 2.0f, [f](float t) { return Pluck(f, t, 3.5f); });
    }
    for (size_t i = 0; i < bass.size(); i++) {
        float f = Note(bass[i]);
        mix.Add((float)i * beat, beat * 1.1f, [f](float t) {
            return (std::sin(kTwoPi * f * t) + 0.3f * std::sin(2 * kTwoPi * f * t)) *
                   std::exp(-t * 3.0f) * Attack(t, 0.008f) * 0.45f;
        });
    }
    return mix.Write(out, 0.7f);
}

const ResGenCommand sfx("map-sfx", "<out.wav> move-start|move-land|attack",
                        [](const std::vector<std::string> &a) {
                            if (a.size() != 2)
                                return 2;
                            bool (*make)(const std::string &) =
                                a[1] == "move-start"  ? MoveStart
                                : a[1] == "move-land" ? MoveLand
                                : a[1] == "attack"    ? AttackCharge
                                                      : nullptr;
                            if (make == nullptr)
                                return 2;
                            return make(a[0]) ? 0 : 1;
                        });

const ResGenCommand music("map-music", "<out.wav>", [](const std::vector<std::string> &a) {
    if (a.size() != 1)
        return 2;
    return MapMusic(a[0]) ? 0 : 1;
});

} // namespace
