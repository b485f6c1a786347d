#pragma once
// Timing for the benchmarks: the best of several runs, or the median of
// several runs with their spread.

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// The shortest of `runs` runs of f, in milliseconds.
inline double bestOf(int runs, const std::function<void()>& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// Times of several runs: the median, the lowest and the highest.
struct Spread {
    double median = 0, low = 0, high = 0;
};

inline Spread spreadOf(std::vector<double> times) {
    Spread s;
    if (times.empty()) return s;
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    s.median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    s.low = times.front();
    s.high = times.back();
    return s;
}

// The spread of `runs` single runs of f.
inline Spread spreadOfRuns(int runs, const std::function<void()>& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) t.push_back(bestOf(1, f));
    return spreadOf(std::move(t));
}

// A row of the benchmarks' tables: what, then the median, lowest and highest.
inline void printRow(const char* what, const Spread& s) {
    std::printf("%-52s %10.1f %10.1f %10.1f\n", what, s.median, s.low, s.high);
}

}  // namespace bench
