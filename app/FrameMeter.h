// How long the window's frames take: each frame's whole length (pacing included), the part of it
// spent working before the wait, and the main thread's own processor time, reported on exit as
// percentiles so a stutter shows even when the average looks fine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

class FrameMeter {
public:
    // Seconds: the frame's length, the part before the pacing wait, the main thread's CPU time.
    void add(double frame, double work, double mainThread);

    uint64_t frames() const { return lengths.size(); }
    double seconds() const { return total; }
    double fps() const { return total > 0 ? static_cast<double>(lengths.size()) / total : 0; }

    // The p-th percentile (0..100, nearest rank) of a list of samples; 0 for none.
    static double percentile(std::vector<double> samples, double p);

    // "N frames drawn in S s (F frames per second)" and the percentiles of the three times in ms.
    std::string report(const std::string& command) const;

private:
    std::vector<double> lengths, busy, own;
    double total = 0;
};

// Processor time of the calling thread so far, in seconds (0 where the system cannot tell).
double threadCpuSeconds();

}  // namespace app
