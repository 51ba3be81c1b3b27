/*
 * Keeps the numbers not yet drawn in Rand and refills it from initlength when a draw finds it
 * empty.
 */
#include "flow/SequenceRandom.h"

void SequenceRandom::reflect(engine::Reflector& r) {
    r.field("initlength", initlength);
    r.field("Rand", Rand);
}

void SequenceRandom::InitilizeRandom(int length) {
    ready = true;
    initlength = length;
    Rand.clear();
    for (int i = 0; i < length; ++i) Rand.push_back(i);
}

int SequenceRandom::getSequenceRandom(engine::Random& random) {
    if (Rand.empty()) InitilizeRandom(initlength);
    if (Rand.empty()) return -1;
    // From {0, 1, 2}, k = 1 returns 1 and leaves {0, 2}.
    int k = random.range(0, static_cast<int>(Rand.size()));
    int value = Rand[static_cast<size_t>(k)];
    Rand.erase(Rand.begin() + k);
    return value;
}
