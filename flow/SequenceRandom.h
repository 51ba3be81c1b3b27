// Draws the numbers 0..length-1 in a random order without repeats, starting a new round once all
// were drawn, so a level shows every variant of an item before any comes twice.
#pragma once

#include <vector>

#include "engine/Random.h"
#include "engine/Reflect.h"

class SequenceRandom {
public:
    int initlength = 0;
    std::vector<int> Rand;

    void reflect(engine::Reflector& r);

    void InitilizeRandom(int length);
    // The draw comes from the world's random source, passed in to keep play reproducible.
    // -1 when the sequence has no entries at all.
    int getSequenceRandom(engine::Random& random);
    // True once InitilizeRandom has run on this sequence.
    bool initialised() const { return ready; }

private:
    bool ready = false;
};
