/*
 * Collects one length, work time and main-thread time per frame and turns them into averages and
 * percentiles at the end. The three lists grow together in add(), so index i stands for the same
 * frame in each, and report() can be called with no frames at all, since percentile() and fps()
 * then give 0.
 */
#include "app/FrameMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace app {

void FrameMeter::add(double frame, double work, double mainThread) {
    lengths.push_back(frame);
    busy.push_back(work);
    own.push_back(mainThread);
    total += frame;
}

double FrameMeter::percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(samples.size()));
    // Nearest rank, counted from 1: with 10 samples p95 gives ceil(9.5) = 10, index 9, the
    // largest; p0 gives rank 0, which is held at index 0.
    size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
    return samples[std::min(index, samples.size() - 1)];
}

std::string FrameMeter::report(const std::string& command) const {
    char line[512];
    auto ms = [](const std::vector<double>& v, double p) { return percentile(v, p) * 1000.0; };
    std::snprintf(line, sizeof line,
                  "%s: %llu frames drawn in %.1f s (%.1f frames per second)\n"
                  "%s: frame time p50 %.2f ms, p95 %.2f ms, p99 %.2f ms; work before the wait p50 %.2f ms, "
                  "p95 %.2f ms, p99 %.2f ms; main thread's own time p50 %.2f ms, p95 %.2f ms, p99 %.2f ms\n",
                  command.c_str(), static_cast<unsigned long long>(frames()), total, fps(), command.c_str(),
                  ms(lengths, 50), ms(lengths, 95), ms(lengths, 99), ms(busy, 50), ms(busy, 95), ms(busy, 99),
                  ms(own, 50), ms(own, 95), ms(own, 99));
    return line;
}

double threadCpuSeconds() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace app
