// The summary the benchmarks print of a set of measured times: the mean and the 5th, 50th and
// 95th percentiles by nearest rank. Any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

struct FrameTimeSummary {
    double mean_ms = 0.0;
    double p5_ms = 0.0;
    double median_ms = 0.0;
    double p95_ms = 0.0;
};

inline FrameTimeSummary SummariseFrameTimes(std::vector<double> frame_ms) {
    FrameTimeSummary summary;
    if (frame_ms.empty())
        return summary;
    std::sort(frame_ms.begin(), frame_ms.end());
    double sum = 0.0;
    for (double ms : frame_ms)
        sum += ms;
    const size_t n = frame_ms.size();
    auto rank = [&](double fraction) {
        size_t r = (size_t)std::ceil(fraction * (double)n);
        return frame_ms[r == 0 ? 0 : std::min(r, n) - 1];
    };
    summary.mean_ms = sum / (double)n;
    summary.p5_ms = rank(0.05);
    summary.median_ms = rank(0.5);
    summary.p95_ms = rank(0.95);
    return summary;
}
