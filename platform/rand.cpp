/*
 * Advances one unlocked global state per draw, so the seed fixes the whole sequence.
 */
#include "platform/rand.h"

namespace qv::platform {
namespace {
uint32_t gState = 1;
}

void SRand(uint32_t seed) { gState = seed; }

int Rand() {
    gState = gState * 214013u + 2531011u;
    // Seed 1 gives state 2745024, hence a first draw of 41.
    return int((gState >> 16) & 0x7FFF);
}

uint32_t RandState() { return gState; }

}  // namespace qv::platform
