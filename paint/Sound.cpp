// Sound effects: the WAVE resources, located and locked once, played from memory.
#include <windows.h>
#include <mmsystem.h>

#include "paint/paint.h"

HGLOBAL hWaves[SOUND_COUNT + 1];
LPVOID lpWaves[SOUND_COUNT + 1];

void LoadWaves(HINSTANCE hInstance) {
    for (int nId = 1; nId <= SOUND_COUNT; ++nId) {
        HRSRC hRes = FindResourceA(hInstance, MAKEINTRESOURCEA(nId), "WAVE");
        hWaves[nId] = LoadResource(hInstance, hRes);
        lpWaves[nId] = LockResource(hWaves[nId]);
    }
}

// A missing sound has a null image, which stops whatever plays.
void PlayWave(int nId) { PlaySoundA((LPCSTR)lpWaves[nId], nullptr, SND_ASYNC | SND_MEMORY); }

void PlayWaveLoop(int nId) { PlaySoundA((LPCSTR)lpWaves[nId], nullptr, SND_ASYNC | SND_MEMORY | SND_LOOP); }

void StopWave() { PlaySoundA(nullptr, nullptr, 0); }
