// res-gen sound <out.wav> <tune>: the game's short tunes as 16-bit mono WAVE, "chime" or
// "theme".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "korva-math.h"
#include "res-gen-kit.h"

namespace {

// Notes as (semitones from A4, beats); a soft plucked tone with a few overtones.
int Sound(const char *out, const std::string &tune) {
    struct Note {
        int semitone;
        float beats;
    };
    const Note chime[] = {{3, 0.5f}, {7, 0.5f}, {10, 0.5f}, {15, 1.5f}};
    const Note theme[] = {{-9, 1}, {-5, 1}, {-2, 1}, {-5, 1}, {-7, 1}, {-4, 1}, {0, 1},
                          {-4, 1}, {-9, 1}, {-5, 1}, {-2, 1}, {3, 1},  {2, 2},  {-2, 2}};
    // Any name but "chime" falls through to the theme, so the command checks the name before
    // calling.
    const Note *notes = tune == "chime" ? chime : theme;
    // Must follow the same test as the pointer above, which no longer knows its array's length.
    size_t count = tune == "chime" ? sizeof(chime) / sizeof(chime[0])
                                   : sizeof(theme) / sizeof(theme[0]);
    const int rate = 22050;
    const float beat = tune == "chime" ? 0.12f : 0.42f;
    std::vector<int16_t> samples;
    for (size_t n = 0; n < count; n++) {
        // Twelve semitones double the frequency: 3 gives about 523 Hz, -9 about 262 Hz.
        float frequency = 440.0f * std::pow(2.0f, notes[n].semitone / 12.0f);
        // In samples: half a beat of the chime is 0.06 s, about 1323.
        int length = (int)(notes[n].beats * beat * rate);
        for (int i = 0; i < length; i++) {
            float t = (float)i / rate;
            // The 5 ms rise from zero avoids a click at each note's start.
            float envelope = std::exp(-t * 4.0f) * std::min(1.0f, t * 200.0f);
            float tone = std::sin(2.0f * kPi * frequency * t) +
                         0.3f * std::sin(4.0f * kPi * frequency * t) +
                         0.1f * std::sin(6.0f * kPi * frequency * t);
            // Dividing by 1.4, the sum of the three amplitudes, keeps the peak within 0.6 of full
            // scale, so the cast cannot overflow.
            samples.push_back((int16_t)(tone / 1.4f * envelope * 0.6f * 32767.0f));
        }
    }
    return WriteWave(out, samples, rate) ? 0 : 1;
}

const ResGenCommand command("sound", "<out.wav> chime|theme", [](const std::vector<std::string> &a) {
    // Wrong arguments give 2, a failed write 1.
    if (a.size() != 2 || (a[1] != "chime" && a[1] != "theme"))
        return 2;
    return Sound(a[0].c_str(), a[1]);
});

} // namespace
