// The game's sound effects as 16-bit mono WAVE at 22050 Hz:
//   res-gen sfx <out.wav> bumper-bounce|pick-ammo|combo|pendulum|extra-rock|short-level-won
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

// Mixes into the buffer, which grows as needed; at and length in seconds.
class Track {
  public:
    // The voice gets the time since its start, in seconds.
    void Add(float at, float length, const std::function<float(float t)> &voice) {
        size_t start = (size_t)(at * kRate), count = (size_t)(length * kRate);
        if (mix_.size() < start + count)
            mix_.resize(start + count, 0.0f);
        // The last 20 ms fade out, so that a voice cut short does not click.
        for (size_t i = 0; i < count; i++) {
            float t = (float)i / kRate;
            mix_[start + i] += voice(t) * std::min(1.0f, (length - t) / 0.02f);
        }
    }
    std::vector<int16_t> Samples(float gain) const {
        std::vector<int16_t> out;
        for (float v : mix_)
            out.push_back(
                (int16_t)std::lround(std::max(-1.0f, std::min(1.0f, v * gain)) * 32767.0f));
        return out;
    }

  private:
    std::vector<float> mix_;
};

float Attack(float t, float seconds) { return std::min(1.0f, t / seconds); }

// A plucked note of frequency f with two overtones.
float Pluck(float f, float t) {
    float tone = std::sin(kTwoPi * f * t) + 0.35f * std::sin(2 * kTwoPi * f * t) +
                 0.12f * std::sin(3 * kTwoPi * f * t);
    return tone * std::exp(-t * 6.0f) * Attack(t, 0.004f) * 0.5f;
}

float Note(int semitones_from_a4) { return 440.0f * std::pow(2.0f, semitones_from_a4 / 12.0f); }

// A rubbery boing: the pitch falls fast and wobbles.
std::vector<int16_t> BumperBounce() {
    Track track;
    track.Add(0.0f, 0.4f, [](float t) {
        // The frequency falls from 550 Hz towards 170 Hz; this is its integral.
        float phase = kTwoPi * (170.0f * t + 380.0f / 14.0f * (1.0f - std::exp(-t * 14.0f)));
        float wobble = 1.0f + 0.08f * std::sin(kTwoPi * 28.0f * t);
        return std::sin(phase * wobble) * std::exp(-t * 7.0f) * Attack(t, 0.003f);
    });
    return track.Samples(0.7f);
}

// A short pop as the tongue takes the next piece.
std::vector<int16_t> PickAmmo() {
    Track track;
    track.Add(0.0f, 0.14f, [](float t) {
        float phase = kTwoPi * (480.0f * t + 520.0f / 40.0f * (1.0f - std::exp(-t * 40.0f)));
        return std::sin(phase) * std::exp(-t * 30.0f) * Attack(t, 0.002f);
    });
    return track.Samples(0.8f);
}

// Two bright rising notes.
std::vector<int16_t> Combo() {
    Track track;
    track.Add(0.0f, 0.3f, [](float t) { return Pluck(Note(19), t); });
    track.Add(0.07f, 0.35f, [](float t) { return Pluck(Note(26), t); });
    return track.Samples(0.8f);
}

// A swish of air: noise, darker at the ends, swelling and fading.
std::vector<int16_t> Pendulum() {
    Random random(0x5e11u);
    float low = 0.0f;
    const float length = 0.45f;
    Track track;
    track.Add(0.0f, length, [&](float t) {
        float swell = std::sin(kPi * t / length);
        float cutoff = 0.04f + 0.25f * swell; // one-pole smoothing per sample
        float noise = random.Unit() * 2.0f - 1.0f;
        low += (noise - low) * cutoff;
        return low * swell * swell * 1.6f;
    });
    return track.Samples(0.7f);
}

// A thud as the rock lands, and a little rising chime.
std::vector<int16_t> ExtraRock() {
    Track track;
    track.Add(0.0f, 0.25f, [](float t) {
        float phase = kTwoPi * (70.0f * t + 90.0f / 25.0f * (1.0f - std::exp(-t * 25.0f)));
        return std::sin(phase) * std::exp(-t * 18.0f) * Attack(t, 0.002f);
    });
    const int chime[] = {12, 16, 19};
    for (int i = 0; i < 3; i++)
        track.Add(0.05f + 0.06f * (float)i, 0.3f,
                  [&](float t) { return Pluck(Note(chime[i]), t); });
    return track.Samples(0.7f);
}

// The level's won: a quick arpeggio up to a held chord.
std::vector<int16_t> ShortLevelWon() {
    Track track;
    const int rising[] = {3, 7, 10, 15};
    for (int i = 0; i < 4; i++)
        track.Add(0.11f * (float)i, 0.45f, [&](float t) { return Pluck(Note(rising[i]), t); });
    // The chord rings longer than a pluck: its decay is slowed from 6 to 2.5 a second.
    for (int semitones : {3, 7, 10, 15, 19})
        track.Add(0.5f, 0.9f,
                  [&](float t) { return Pluck(Note(semitones), t) * std::exp(t * 3.5f) * 0.6f; });
    return track.Samples(0.45f);
}

const ResGenCommand
    command("sfx", "<out.wav> bumper-bounce|pick-ammo|combo|pendulum|extra-rock|short-level-won",
            [](const std::vector<std::string> &a) {
                if (a.size() != 2)
                    return 2;
                const struct {
                    const char *name;
                    std::vector<int16_t> (*make)();
                } sounds[] = {{"bumper-bounce", BumperBounce},
                              {"pick-ammo", PickAmmo},
                              {"combo", Combo},
                              {"pendulum", Pendulum},
                              {"extra-rock", ExtraRock},
                              {"short-level-won", ShortLevelWon}};
                for (const auto &sound : sounds)
                    if (a[1] == sound.name)
                        return WriteWave(a[0].c_str(), sound.make(), kRate) ? 0 : 1;
                return 2;
            });

} // namespace
