// The region fill and the page clear: their order, frames, sounds, flags,
// re-entry through their message pump, and running out of queue nodes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "app/app.h"
#include "page/page.h"
#include "paint/paint.h"
#include "support/win32_stubs.h"

// The page store and the sound calls, as the animations see them.
BITMAPFILEHEADER bfhPage;
PAGE_BITMAPINFO bmiPage;
LPBYTE lpDib;
LPBYTE lpDibClear;

namespace {

struct SoundCall {
    char kind;  // 'p' play once, 'l' loop, 's' stop
    int id;
    DWORD tick;
};
std::vector<SoundCall> sounds;

struct Frame {
    DWORD tick;      // the animation's own tick for this frame
    BOOL loopSound;  // the looping sound runs
    long nodesFreed;
    LONG x, y;  // the point processed last
};
std::vector<Frame> frames;
std::function<void()> onRedraw;

// Queue nodes: counted, and the last one released remembered (its fields
// are still intact when it reaches operator delete).
bool tracking;
long nodesMade, nodesFreed, failNodeAfter = -1;
POINT_NODE lastFreed;

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (tracking && n == sizeof(POINT_NODE)) {
        if (failNodeAfter >= 0 && nodesMade >= failNodeAfter) return nullptr;
        ++nodesMade;
    }
    return std::malloc(n ? n : 1);
}
void operator delete(void* p, std::size_t n) noexcept {
    if (tracking && n == sizeof(POINT_NODE) && p) {
        ++nodesFreed;
        lastFreed = *static_cast<POINT_NODE*>(p);
    }
    std::free(p);
}
void operator delete(void* p) noexcept { std::free(p); }

int RedrawPage() {
    frames.push_back({dwTickNow, bLoopSound, nodesFreed, lastFreed.x, lastFreed.y});
    if (onRedraw) onRedraw();
    return 1;
}
void PlayWave(int nId) { sounds.push_back({'p', nId, GetTickCount()}); }
void PlayWaveLoop(int nId) { sounds.push_back({'l', nId, GetTickCount()}); }
void StopWave() { sounds.push_back({'s', 0, GetTickCount()}); }

namespace {

constexpr int W = PAGE_WIDTH, H = PAGE_HEIGHT;
BYTE& Px(int x, int y) { return lpDib[(H - 1 - y) * W + x]; }

class Colouring : public ::testing::Test {
protected:
    void SetUp() override {
        stubs::Reset();
        sounds.clear();
        frames.clear();
        frames.reserve(400);
        onRedraw = nullptr;
        tracking = true;
        nodesMade = nodesFreed = 0;
        failNodeAfter = -1;
        lastFreed = {};
        lpDib = page;
        lpDibClear = mask;
        memset(page, PIXEL_PAPER, sizeof page);
        bfhPage = {};
        bmiPage.bmiHeader.biWidth = W;
        bmiPage.bmiHeader.biHeight = H;
        nColor = 29;
        hcurCurrent = hcurArrow;
        bAnimating = FALSE;
        memset(UsedSounds, 0, sizeof UsedSounds);
        stubs::onDispatch = [](const MSG& msg) {
            if (msg.message == WM_LBUTTONDOWN) OnPageClick(hwndMain, msg.message, msg.wParam, msg.lParam);
            if (msg.message == WM_COMMAND) OnClearCommand(hwndMain);
        };
    }
    void TearDown() override {
        tracking = false;
        EXPECT_EQ(nodesMade, nodesFreed) << "queue nodes left behind";
        lpDib = lpDibClear = nullptr;
    }
    static LRESULT Click(int x, int y) { return OnPageClick(hwndMain, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y)); }
    // A closed line-art box with (left, top) and (right, bottom) as its outline.
    static void Box(int left, int top, int right, int bottom) {
        for (int x = left; x <= right; ++x) Px(x, top) = Px(x, bottom) = PIXEL_LINE_ART;
        for (int y = top; y <= bottom; ++y) Px(left, y) = Px(right, y) = PIXEL_LINE_ART;
    }

    BYTE page[PAGE_BYTES];
    BYTE mask[PAGE_BYTES];
};

TEST_F(Colouring, FillStopsAtLineArtAndTheFillColourWhateverTheRegionHeld) {
    Box(10, 10, 60, 40);
    for (int y = 11; y < 40; ++y)
        for (int x = 11; x < 60; ++x) Px(x, y) = BYTE(1 + (x + y) % 20);  // colours other than 29
    for (int y = 11; y < 40; ++y) Px(35, y) = 29;                           // a wall of the fill colour
    Px(20, 20) = 225;
    Px(15, 25) = 29;  // a blob the fill goes round
    std::vector<BYTE> before(page, page + PAGE_BYTES);
    Px(20, 21) = 7;
    FillRegion(20, 20, 29);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool inLeftHalf = x > 10 && x < 35 && y > 10 && y < 40;
            BYTE want = inLeftHalf ? 29 : before[(H - 1 - y) * W + x];
            ASSERT_EQ(Px(x, y), want) << x << "," << y;
        }
}

TEST_F(Colouring, FillNeverWrapsFromOneRowToTheNext) {
    memset(page, PIXEL_LINE_ART, sizeof page);
    Px(659, 10) = 225;  // (0, 9) follows it in the buffer
    Px(0, 9) = 225;
    Px(0, 11) = 225;
    FillRegion(659, 10, 29);
    EXPECT_EQ(Px(659, 10), 29);
    EXPECT_EQ(Px(0, 9), 225);
    EXPECT_EQ(Px(0, 11), 225);
    FillRegion(0, 9, 30);
    EXPECT_EQ(Px(659, 10), 29);
}

TEST_F(Colouring, OnePixelRegionHasOnlyTheFinalRedraw) {
    Box(99, 99, 101, 101);
    FillRegion(100, 100, 5);
    EXPECT_EQ(Px(100, 100), 5);
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_EQ(stubs::pumpPeeks, 1);
}

TEST_F(Colouring, BlankPageFillsInOneHundredAndTwentyOneFramesAndAFinalOne) {
    FillRegion(123, 321, 29);
    EXPECT_EQ(nodesMade, 303600);
    EXPECT_EQ(stubs::pumpPeeks, 303600);
    ASSERT_EQ(frames.size(), 122u);
    for (size_t i = 0; i + 1 < 121; ++i) EXPECT_LT(frames[i].tick, frames[i + 1].tick) << "two frames in one tick";
    // Nor does a frame wait longer than the next tick: 2,501 points take far
    // less than a millisecond, so frames one tick apart are the rule (even
    // with 40 busy processes on 15 cores three in four were).
    int nNextTick = 0;
    for (size_t i = 0; i + 1 < 121; ++i) nNextTick += frames[i + 1].tick - frames[i].tick == 1;
    EXPECT_GT(nNextTick, 0) << "every frame waited more than one tick";
    for (int i = 0; i < PAGE_BYTES; ++i) ASSERT_EQ(page[i], 29);
}

// The neighbours of a point are queued above, below, left, right. A 77 x 26
// box filled from its far corner drains through a one-pixel neck into a
// junction with three one-pixel arms; the first frame (point 2501) comes
// 497 points after the junction, when the arms queued first and second
// reach one pixel further than the third, and the point processed last lies
// on the second. Turned four ways, the neck comes from each side in turn.
TEST_F(Colouring, FirstFrameShowsTheNeighbourOrder) {
    struct Dir {
        int dx, dy;
        const char* name;
    };
    const Dir order[] = {{0, -1, "above"}, {0, 1, "below"}, {-1, 0, "left"}, {1, 0, "right"}};
    constexpr int kBoxW = 77, kBoxH = 26, kCx = 330, kCy = 230;
    for (int turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE(turn);
        // Local (u, v) with the neck along -u, turned by `turn` quarters.
        auto at = [&](int u, int v) -> BYTE& {
            for (int i = 0; i < turn; ++i) std::swap(u, v), u = -u;
            return Px(kCx + u, kCy + v);
        };
        auto dirOf = [&](int u, int v) {
            for (int i = 0; i < turn; ++i) std::swap(u, v), u = -u;
            for (int i = 0; i < 4; ++i)
                if (order[i].dx == u && order[i].dy == v) return i;
            return -1;
        };
        memset(page, PIXEL_LINE_ART, sizeof page);
        for (int v = -(kBoxH - 1); v <= 0; ++v)
            for (int u = -(kBoxW + 1); u <= -2; ++u) at(u, v) = PIXEL_PAPER;
        at(-1, 0) = at(0, 0) = PIXEL_PAPER;  // the neck and the junction
        for (int k = 1; k <= 200; ++k) at(0, -k) = at(0, k) = at(k, 0) = PIXEL_PAPER;
        int arms[3] = {dirOf(0, -1), dirOf(0, 1), dirOf(1, 0)};
        std::sort(arms, arms + 3);  // the order they are queued in
        int reach[4] = {};
        onRedraw = [&] {
            if (frames.size() > 1) return;
            for (int d : arms)
                while (Px(kCx + order[d].dx * (reach[d] + 1), kCy + order[d].dy * (reach[d] + 1)) == 29) ++reach[d];
        };
        frames.clear();
        int su = -(kBoxW + 1), sv = -(kBoxH - 1);  // the box's far corner
        for (int i = 0; i < turn; ++i) std::swap(su, sv), su = -su;
        FillRegion(kCx + su, kCy + sv, 29);
        ASSERT_GE(frames.size(), 2u);
        // 497 = 3 x 165 + 2 arm points processed: 167, 167 and 166 painted.
        EXPECT_EQ(reach[arms[0]], 167) << order[arms[0]].name;
        EXPECT_EQ(reach[arms[1]], 167) << order[arms[1]].name;
        EXPECT_EQ(reach[arms[2]], 166) << order[arms[2]].name;
        EXPECT_EQ(frames[0].x, kCx + order[arms[1]].dx * 166);
        EXPECT_EQ(frames[0].y, kCy + order[arms[1]].dy * 166);
    }
}

TEST_F(Colouring, LoopSoundTakesOverAfterFourHundredAndFiftyMilliseconds) {
    onRedraw = [] { usleep(8000); };
    DWORD start = GetTickCount();
    FillRegion(0, 0, 29);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].kind, 'p');
    EXPECT_GE(sounds[0].id, 1);
    EXPECT_LE(sounds[0].id, 34);
    EXPECT_EQ(sounds[1].kind, 'l');
    EXPECT_EQ(sounds[1].id, 35);
    EXPECT_GT(sounds[1].tick - start, 450u);
    EXPECT_EQ(sounds[2].kind, 's');
    // It started at the first frame whose tick is past the deadline.
    size_t loopFrame = 0;
    while (loopFrame < frames.size() && !frames[loopFrame].loopSound) ++loopFrame;
    ASSERT_GT(loopFrame, 0u);
    ASSERT_LT(loopFrame, frames.size());
    EXPECT_LE(frames[loopFrame - 1].tick, dwLoopDeadline);
    EXPECT_GT(frames[loopFrame].tick, dwLoopDeadline);
}

TEST_F(Colouring, SmallRegionNeverLoopsHoweverSlow) {
    Box(199, 199, 250, 250);  // 50 x 50 = 2500 pixels inside
    PostMessageA(hwndMain, WM_TIMER, 1, 0);
    stubs::onDispatch = [](const MSG& msg) {  // each point takes a while
        usleep(250);
        PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    };
    DWORD start = GetTickCount();
    FillRegion(200, 200, 29);
    EXPECT_GT(GetTickCount() - start, 450u);
    EXPECT_EQ(frames.size(), 1u);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].kind, 'p');
}

TEST_F(Colouring, StartSoundsComeFromTheNonRepeatingChoice) {
    std::vector<bool> seen(35);
    for (int i = 0; i < 34; ++i) {
        sounds.clear();
        Box(299, 299, 301, 301);
        Px(300, 300) = 225;
        FillRegion(300, 300, 29);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_FALSE(seen[sounds[0].id]) << sounds[0].id;
        seen[sounds[0].id] = true;
    }
}

TEST_F(Colouring, ClickAddressesThePageFromSeventySeventy) {
    memset(page, PIXEL_LINE_ART, sizeof page);
    Px(0, 0) = 225;
    Px(659, 459) = 225;
    stubs::cursorPos = {400, 20};
    bfhPage.bfReserved1 = 1;
    EXPECT_EQ(Click(70, 70), 0);
    EXPECT_EQ(Px(0, 0), 29);
    EXPECT_EQ(page[459 * 660], 29);
    EXPECT_EQ(bfhPage.bfReserved1, 0);
    EXPECT_EQ(stubs::cursorsSet, std::vector<HCURSOR>{hcurWait});
    EXPECT_EQ(stubs::enableCalls, (std::vector<BOOL>{FALSE, TRUE}));
    // A pointer move at the pointer's position restores the cursor.
    ASSERT_EQ(stubs::queue.size(), 1u);
    EXPECT_EQ(stubs::queue[0].message, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(stubs::queue[0].wParam, 0u);
    EXPECT_EQ(stubs::queue[0].lParam, MAKELPARAM(400, 20));
    EXPECT_EQ(Click(729, 529), 0);
    EXPECT_EQ(Px(659, 459), 29);
}

TEST_F(Colouring, RefusedClicksChangeNothing) {
    Px(10, 10) = PIXEL_LINE_ART;
    Px(20, 20) = 29;
    bfhPage.bfReserved1 = 1;
    const POINT clicks[] = {{69, 100}, {100, 69}, {730, 100}, {100, 530}, {69, 69}, {80, 80}, {90, 90}};
    for (POINT c : clicks) {
        EXPECT_EQ(Click(c.x, c.y), 0);
        EXPECT_TRUE(sounds.empty()) << c.x << "," << c.y;
        EXPECT_TRUE(stubs::cursorsSet.empty());
        EXPECT_TRUE(frames.empty());
        EXPECT_EQ(bfhPage.bfReserved1, 1);
    }
    EXPECT_EQ(hcurCurrent, hcurArrow);
}

TEST_F(Colouring, InputDuringAFillHasNoEffectAfterIt) {
    Box(10, 10, 20, 20);
    // Queued before the fill: a click elsewhere and a Clear, dispatched by the pump.
    PostMessageA(hwndMain, WM_LBUTTONDOWN, 0, MAKELPARAM(300, 300));
    PostMessageA(hwndMain, WM_COMMAND, ID_CLEAR, 0);
    // Arriving at the end: discarded once the window is enabled again.
    onRedraw = [] {
        PostMessageA(hwndMain, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(hwndMain, WM_CHAR, 'q', 0);
        PostMessageA(hwndMain, WM_LBUTTONDOWN, 0, MAKELPARAM(300, 300));
    };
    EXPECT_EQ(Click(85, 85), 0);
    EXPECT_EQ(Px(15, 15), 29);
    EXPECT_EQ(Px(230, 230), 225);
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(bfhPage.bfReserved1, 0);
    ASSERT_EQ(stubs::queue.size(), 1u);
    EXPECT_EQ(stubs::queue[0].message, UINT(WM_MOUSEMOVE));
}

TEST_F(Colouring, RunningOutOfQueueNodesEndsTheFillWithAValidPage) {
    onRedraw = [] { usleep(8000); };  // long enough for the loop sound
    failNodeAfter = 200000;
    bfhPage.bfReserved1 = 1;
    EXPECT_EQ(Click(400, 300), 0);
    long painted = 0;
    for (int i = 0; i < PAGE_BYTES; ++i) {
        ASSERT_TRUE(page[i] == 29 || page[i] == 225);
        painted += page[i] == 29;
    }
    EXPECT_EQ(painted, 200000);
    EXPECT_FALSE(frames.empty());
    EXPECT_EQ(sounds.back().kind, 's');
    EXPECT_EQ(stubs::enableCalls.back(), TRUE);
    EXPECT_EQ(bfhPage.bfReserved1, 0);
}

TEST_F(Colouring, ProgramEndingInsideAFillStopsIt) {
    static BYTE* freed;
    onRedraw = [] {
        if (frames.size() == 3) {  // as Shutdown does from a dispatched WM_DESTROY
            freed = lpDib;
            lpDib = nullptr;
            PostQuitMessage(0);
        }
    };
    PostMessageA(hwndMain, WM_TIMER, 1, 0);
    stubs::onDispatch = [](const MSG& msg) { PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam); };
    FillRegion(0, 0, 29);
    EXPECT_EQ(frames.size(), 3u);
    // The quit message is left for the main loop.
    bool quit = false;
    for (const MSG& m : stubs::queue) quit |= m.message == WM_QUIT;
    EXPECT_TRUE(quit);
    lpDib = freed;
}

// ---- Clear ----

TEST_F(Colouring, ClearGrowsADiamondBandByBand) {
    FillRegion(0, 0, 40);
    frames.clear();
    nodesMade = nodesFreed = 0;
    ASSERT_TRUE(ClearPage());
    EXPECT_EQ(nodesMade, 303601);
    ASSERT_EQ(frames.size(), 95u);  // 94 bands, then the final redraw
    EXPECT_EQ(frames[94].nodesFreed, frames[93].nodesFreed);
    EXPECT_EQ(frames[0].nodesFreed, 74);
    for (int k = 1; k <= 38; ++k) {
        EXPECT_EQ(frames[k - 1].x, 330) << k;
        EXPECT_EQ(frames[k - 1].y, 230 + 6 * k) << k;
    }
    for (int k = 39; k <= 93; ++k) {
        EXPECT_EQ(frames[k - 1].x, 335 + 6 * (k - 39)) << k;
        EXPECT_EQ(frames[k - 1].y, 459) << k;
    }
    EXPECT_EQ(frames[93].x, 0);
    EXPECT_EQ(frames[93].y, 0);
    EXPECT_EQ(stubs::pumpPeeks, 94 + 303600);  // the fill's, then one per band
    for (int i = 0; i < PAGE_BYTES; ++i) ASSERT_EQ(page[i], 225);
    for (int i = 0; i < PAGE_BYTES; ++i) ASSERT_EQ(mask[i], 225);
}

TEST_F(Colouring, ClearKeepsLineArtAndReachesRegionsCutOffFromTheCentre) {
    for (int i = 0; i < PAGE_BYTES; ++i) page[i] = BYTE(i % 226);
    Box(5, 5, 50, 50);
    Box(600, 400, 650, 450);
    std::vector<BYTE> before(page, page + PAGE_BYTES);
    ASSERT_TRUE(ClearPage());
    for (int i = 0; i < PAGE_BYTES; ++i) ASSERT_EQ(page[i], before[i] == 0 ? 0 : 225) << i;
}

TEST_F(Colouring, ClearCommandSoundsMarksTheFlagAndRefusesACleanPage) {
    onRedraw = [] { usleep(7000); };
    stubs::cursorPos = {10, 10};
    DWORD start = GetTickCount();
    EXPECT_EQ(OnClearCommand(hwndMain), 0);
    EXPECT_EQ(bfhPage.bfReserved1, 1);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].kind, 'p');
    EXPECT_EQ(sounds[0].id, 37);
    EXPECT_EQ(sounds[1].kind, 'l');
    EXPECT_EQ(sounds[1].id, 36);
    EXPECT_GT(sounds[1].tick - start, 450u);
    EXPECT_EQ(sounds[2].kind, 's');
    EXPECT_EQ(stubs::cursorsSet, std::vector<HCURSOR>{hcurWait});
    ASSERT_EQ(stubs::queue.size(), 1u);
    EXPECT_EQ(stubs::queue[0].lParam, MAKELPARAM(10, 10));

    sounds.clear();
    frames.clear();
    stubs::Reset();
    EXPECT_EQ(OnClearCommand(hwndMain), 0);  // clean already
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(stubs::cursorsSet.empty());

    onRedraw = nullptr;
    Box(1, 1, 3, 3);
    Click(72, 72);  // any fill makes the page clearable again
    EXPECT_EQ(bfhPage.bfReserved1, 0);
    frames.clear();
    OnClearCommand(hwndMain);
    EXPECT_EQ(frames.size(), 95u);
    EXPECT_EQ(bfhPage.bfReserved1, 1);
}

// A clear is usually over before 450 ms: then its start sound is left to
// finish. On a machine slow enough to pass the deadline the loop takes over
// and is stopped at the end.
TEST_F(Colouring, ShortClearLeavesItsStartSoundToFinish) {
    OnClearCommand(hwndMain);
    ASSERT_GE(frames.size(), 2u);
    const bool bPastDeadline = frames[frames.size() - 2].tick > dwLoopDeadline;
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds[0].kind, 'p');
    EXPECT_EQ(sounds[0].id, 37);
    if (!bPastDeadline) {
        EXPECT_EQ(sounds.size(), 1u);
    } else {
        ASSERT_EQ(sounds.size(), 3u);
        EXPECT_EQ(sounds[1].kind, 'l');
        EXPECT_EQ(sounds[2].kind, 's');
    }
}

TEST_F(Colouring, NoFillOrSecondClearInsideAClear) {
    PostMessageA(hwndMain, WM_LBUTTONDOWN, 0, MAKELPARAM(300, 300));
    PostMessageA(hwndMain, WM_COMMAND, ID_CLEAR, 0);
    OnClearCommand(hwndMain);
    EXPECT_EQ(frames.size(), 95u);
    // One start sound, the clear's; on a slow machine its loop may follow.
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds[0].id, 37);
    for (size_t i = 1; i < sounds.size(); ++i)
        EXPECT_TRUE((sounds[i].kind == 'l' && sounds[i].id == 36) || sounds[i].kind == 's') << i;
    EXPECT_EQ(Px(230, 230), 225);
}

TEST_F(Colouring, RunningOutOfQueueNodesLeavesTheClearUnfinishedAndThePageNotClean) {
    for (int i = 0; i < PAGE_BYTES; ++i) page[i] = 40;
    failNodeAfter = 1000;
    OnClearCommand(hwndMain);
    EXPECT_EQ(bfhPage.bfReserved1, 0);
    EXPECT_EQ(stubs::enableCalls.back(), TRUE);
    long reset = 0;
    for (int i = 0; i < PAGE_BYTES; ++i) reset += page[i] == 225;
    EXPECT_EQ(reset, 1000 - 1);  // every queued point but the start point was reset
    EXPECT_FALSE(frames.empty());
}

}  // namespace
