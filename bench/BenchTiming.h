#pragma once
// Timing for the benchmarks: the best of several runs.

#include <QElapsedTimer>
#include <algorithm>
#include <functional>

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

}  // namespace bench
