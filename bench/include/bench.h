// The benchmark convention: measure our code and its peer on the same input in the same run, take
// the median of five runs of each, and print one line "NAME ours peer ratio", ratio last.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>

/// Median wall time in seconds of five runs of `work`.
inline double BenchMedianSeconds(const std::function<void()>& work)
{
    std::array<double, 5> times{};
    for (double& t : times) {
        const auto start = std::chrono::steady_clock::now();
        work();
        t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

/// Prints the result line; times in seconds, the ratio ours / peer.
inline void BenchReport(const char* name, double ours, double peer)
{
    std::printf("%s %.6f %.6f %.3f\n", name, ours, peer, peer > 0 ? ours / peer : 0.0);
}
