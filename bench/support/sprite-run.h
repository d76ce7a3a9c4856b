// What the two sprite programs (the engine's benchmark and the raw OpenGL floor) share about a
// run: the command line "[--frames-warmup K] [sprites [frames]]", the frame timer that drops the
// first K frames (as other engines' benchmarks do, so the figures compare), and the result line
// with the process's peak resident memory. One run belongs to one thread.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench-arguments.h"
#include "time-summary.h"

struct SpriteRunOptions {
    int sprite_count = 10000;
    int frame_count = 300;
    int warmup_frames = 10;
};

// Generous bounds that still keep one run's memory and time sane.
const int kSpriteRunMaxSprites = 1000000;
const int kSpriteRunMaxFrames = 1000000;

inline const char *SpriteRunUsage() { return "[--frames-warmup K] [sprite_count [frame_count]]"; }

// False, with the reason in `error`, for anything but the usage above.
inline bool ParseSpriteRunArguments(int argc, char **argv, SpriteRunOptions *options,
                                    std::string *error) {
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--frames-warmup") == 0) {
            if (i + 1 >= argc ||
                !ParseWholeNumber(argv[i + 1], 0, kSpriteRunMaxFrames, &options->warmup_frames)) {
                *error = "--frames-warmup needs a whole number from 0 to " +
                         std::to_string(kSpriteRunMaxFrames);
                return false;
            }
            ++i;
        } else if (positional == 0) {
            if (!ParseWholeNumber(argv[i], 1, kSpriteRunMaxSprites, &options->sprite_count)) {
                *error = "sprite count must be a whole number from 1 to " +
                         std::to_string(kSpriteRunMaxSprites);
                return false;
            }
            ++positional;
        } else if (positional == 1) {
            if (!ParseWholeNumber(argv[i], 1, kSpriteRunMaxFrames, &options->frame_count)) {
                *error = "frame count must be a whole number from 1 to " +
                         std::to_string(kSpriteRunMaxFrames);
                return false;
            }
            ++positional;
        } else {
            *error = "too many arguments";
            return false;
        }
    }
    return true;
}

// A frame's time runs from one call of Mark to the next, so it covers everything done in
// between (drawing, flushes, presenting). The first `warmup` frames are timed but not kept.
class SpriteFrameTimer {
  public:
    explicit SpriteFrameTimer(const SpriteRunOptions &options) : options_(options) {
        kept_.reserve((size_t)options.frame_count);
    }

    // True once the run has all its frames.
    bool Mark() {
        auto now = std::chrono::steady_clock::now();
        if (started_) {
            if (skipped_ < options_.warmup_frames)
                ++skipped_;
            else
                kept_.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
        }
        last_ = now;
        started_ = true;
        return Done();
    }
    bool Done() const { return (int)kept_.size() >= options_.frame_count; }
    const std::vector<double> &FrameTimes() const { return kept_; }

  private:
    SpriteRunOptions options_;
    std::vector<double> kept_;
    int skipped_ = 0;
    bool started_ = false;
    std::chrono::steady_clock::time_point last_;
};

// Peak resident memory of the process so far, in MiB.
inline double PeakResidentMiB() {
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0.0;
    return (double)usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// "<name> N frames F warmup K ms_per_frame X median Y p5 Y p95 Z peak_rss_mib M" (the mean
// and the percentiles of the kept frames).
inline std::string SpriteRunReport(const char *name, const SpriteRunOptions &options,
                                   const std::vector<double> &frame_ms) {
    FrameTimeSummary summary = SummariseFrameTimes(frame_ms);
    char line[256];
    snprintf(line, sizeof(line),
             "%s %d frames %d warmup %d ms_per_frame %.3f median %.3f p5 %.3f p95 %.3f "
             "peak_rss_mib %.1f",
             name, options.sprite_count, options.frame_count, options.warmup_frames,
             summary.mean_ms, summary.median_ms, summary.p5_ms, summary.p95_ms, PeakResidentMiB());
    return line;
}
