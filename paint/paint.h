// Colouring: the animated region fill, the animated page clear, and the
// sound effects with their non-repeating random choice.
#pragma once

#include <windows.h>

// First-in first-out queue of points, one node per point.
struct POINT_NODE {
    POINT_NODE* next;
    LONG x;
    LONG y;
};

class POINT_QUEUE {
public:
    POINT_QUEUE();
    ~POINT_QUEUE();
    POINT_QUEUE(const POINT_QUEUE&) = delete;
    POINT_QUEUE& operator=(const POINT_QUEUE&) = delete;

    BOOL Push(LONG x, LONG y);  // FALSE when no node could be had
    void Pop();
    void Clear();
    BOOL IsEmpty() const { return pHead == nullptr; }
    LONG HeadX() const { return pHead->x; }
    LONG HeadY() const { return pHead->y; }

private:
    POINT_NODE* pHead;
    POINT_NODE* pTail;
    POINT_NODE* pCurrent;
};

// Animation timing state, shared by the fill and the clear.
extern DWORD dwLastTick;
extern DWORD dwTickNow;
extern DWORD dwLoopDeadline;
extern BOOL bLoopSound;
// Set while a fill or a clear runs: their message pump must not start another.
extern BOOL bAnimating;

#define FILL_REDRAW_POINTS 2500
#define LOOP_SOUND_DELAY 450

// The steps both animations share.
void BeginAnimation();                        // wait cursor, window disabled
void StartAnimationClock();
void AnimationFrame(int nLoopSound);          // next tick, loop sound, redraw
BOOL PumpOneMessage();                        // FALSE once the program ends
void EndAnimationFrames();                    // final redraw, loop sound stopped
void DiscardQueuedInput(HWND hwnd);           // keyboard, then mouse messages
void FinishAnimation(HWND hwnd, WORD wClearFlag);

LRESULT OnPageClick(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void FillRegion(LONG x, LONG y, int nFillColor);
LRESULT OnClearCommand(HWND hwnd);
BOOL ClearPage();

// Sound ids.
#define SOUND_FILL_FIRST 1
#define SOUND_FILL_LAST 34
#define SOUND_FILL_LOOP 35
#define SOUND_CLEAR_LOOP 36
#define SOUND_CLEAR 37
#define SOUND_CLICK 38
#define SOUND_COUNT 38

extern HGLOBAL hWaves[SOUND_COUNT + 1];
extern LPVOID lpWaves[SOUND_COUNT + 1];
extern int UsedSounds[SOUND_FILL_LAST + 1];

void LoadWaves(HINSTANCE hInstance);
void PlayWave(int nId);
void PlayWaveLoop(int nId);
void StopWave();

// The small random source of the sound choice, reseeded every 1001st draw.
class RANDOM_SOURCE {
public:
    RANDOM_SOURCE();
    int Range(int nLow, int nHigh);
    void Reseed();
    int DrawCount() const { return nDraws; }

private:
    int nDraws;
};

extern RANDOM_SOURCE Random;

// A sound id in lo..hi (lo 1, hi at most 34), each used once per cycle.
int PickNoRepeat(int nLow, int nHigh);
