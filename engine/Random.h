// The one seedable random source of a world. Integer ranges exclude the top, float ranges
// include both ends, as the game's tuning tables assume.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }

    void setSeed(uint64_t seed) {
        state = seed * 0x9E3779B97F4A7C15ull + 0xD1B54A32D192ED03ull;
        next();
    }

    // Integer in [low, high); returns low when the range is empty.
    int range(int low, int high) {
        if (high <= low) return low;
        uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low);
        return static_cast<int>(low + static_cast<int64_t>(next() % span));
    }

    // Float in [low, high], both ends reachable.
    float range(float low, float high) { return low + (high - low) * value(); }

    // Float in [0, 1], both ends reachable.
    float value() { return static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1); }

    uint64_t next() {
        // splitmix64: tiny, fast and with no bad seeds.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    uint64_t state = 0;
};

}  // namespace engine
