// The random source and the non-repeating choice of the fill's start sound.
#include <cstdlib>
#include <cstring>

#include <windows.h>
#include <mmsystem.h>

#include "paint/paint.h"

// Constructed in this order: the flags, then the random source.
int UsedSounds[SOUND_FILL_LAST + 1];
RANDOM_SOURCE Random;

#define RESEED_AFTER 1000
#define RAND15_MAX 32767

// The choice is built on 15-bit draws; C libraries with a larger RAND_MAX
// give their low 15 bits.
static int Rand15() { return rand() & RAND15_MAX; }

RANDOM_SOURCE::RANDOM_SOURCE() { Reseed(); }

void RANDOM_SOURCE::Reseed() {
    srand(timeGetTime());
    nDraws = 0;
}

int RANDOM_SOURCE::Range(int nLow, int nHigh) {
    if (++nDraws > RESEED_AFTER) Reseed();
    int v = Rand15();
    if (nHigh >= RAND15_MAX) v = (v << 15) | Rand15();  // 30 bits, the first draw high
    return nLow + v % (nHigh - nLow + 1);
}

int PickNoRepeat(int nLow, int nHigh) {
    int r = Random.Range(nLow, nHigh);
    if (!UsedSounds[r]) {
        UsedSounds[r] = 1;
        return r;
    }
    // Taken already: the next free id above it, wrapping round; a new cycle
    // when every id is taken.
    int nFirst = r;
    for (;;) {
        if (++r > nHigh) r = nLow;
        if (r == nFirst) {
            memset(UsedSounds, 0, sizeof UsedSounds);
            do r = Random.Range(nLow, nHigh);
            while (r == nFirst);
        }
        if (!UsedSounds[r]) {
            UsedSounds[r] = 1;
            return r;
        }
    }
}
