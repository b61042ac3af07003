// Running out of memory: the shortage prompt, its retries and its re-entry
// guard, and the page buffers that start-up cannot do without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "page/page.h"
#include "support/failing_memory.h"
#include "support/win32_stubs.h"

using failing_memory::FailAllocations;

namespace {

class Memory : public ::testing::Test {
protected:
    void SetUp() override {
        stubs::Reset();
        SetNoMemoryHandler(NoMemoryPrompt);
    }
    void TearDown() override {
        failing_memory::StopFailingAllocations();
        SetNoMemoryHandler(nullptr);
        FreePageBuffers();
    }
    // The prompt is answered with these, in order, then Cancel.
    static void Answer(std::vector<int> answers) {
        static std::vector<int> left;
        left = std::move(answers);
        stubs::messageBoxAnswer = left.empty() ? IDCANCEL : left.front();
        stubs::onMessageBox = [] {
            stubs::messageBoxAnswer = left.empty() ? IDCANCEL : left.front();
            if (!left.empty()) left.erase(left.begin());
        };
    }
};

TEST_F(Memory, ThePromptRetriesUntilTheBlockComesOrTheUserCancels) {
    struct Case {
        int nFail;                 // allocations refused in a row
        std::vector<int> answers;  // to the prompt
        bool bGot;
        size_t nPrompts;
    } cases[] = {
        {0, {}, true, 0},
        {1, {IDRETRY}, true, 1},
        {3, {IDRETRY, IDRETRY, IDRETRY}, true, 3},
        {2, {IDRETRY, IDCANCEL}, false, 2},
        {1, {IDCANCEL}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nFail << " refused, " << c.answers.size() << " answers");
        stubs::Reset();
        Answer(c.answers);
        FailAllocations(0, c.nFail);
        BYTE* lpBlock = static_cast<BYTE*>(AllocGlobalBlock(4000));
        EXPECT_EQ(lpBlock != nullptr, c.bGot);
        EXPECT_EQ(stubs::messageBoxes.size(), c.nPrompts);
        for (const stubs::MessageBoxCall& box : stubs::messageBoxes) {
            EXPECT_EQ(box.text, "There is not enough memory to play this game.");
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.type, UINT(MB_RETRYCANCEL));
        }
        if (lpBlock) {
            int nNonZero = 0;
            for (int i = 0; i < 4000; ++i) nNonZero += lpBlock[i] != 0;
            EXPECT_EQ(nNonZero, 0);
        }
        FreeGlobalBlock(lpBlock);
    }
}

TEST_F(Memory, WithoutAHandlerAShortageIsNullAtOnce) {
    SetNoMemoryHandler(nullptr);
    FailAllocations(0, 1);
    EXPECT_EQ(AllocGlobalBlock(4000), nullptr);
    EXPECT_TRUE(stubs::messageBoxes.empty());
    EXPECT_EQ(failing_memory::Refused(), 1);
}

// The prompt's own modal loop may need memory too: a shortage there is not
// prompted for again, it simply fails, and the outer prompt goes on.
TEST_F(Memory, AShortageInsideThePromptIsNotPromptedAgain) {
    FailAllocations(0, 3);  // the outer block, the inner one, the outer retry
    std::vector<LPVOID> inner;
    stubs::messageBoxAnswer = IDRETRY;
    stubs::onMessageBox = [&] {
        if (stubs::messageBoxes.size() == 1) inner.push_back(AllocGlobalBlock(100));
        stubs::messageBoxAnswer = stubs::messageBoxes.size() < 2 ? IDRETRY : IDCANCEL;
    };
    EXPECT_EQ(AllocGlobalBlock(4000), nullptr);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0], nullptr);
    EXPECT_EQ(stubs::messageBoxes.size(), 2u);  // the outer block's two, none for the inner one
    EXPECT_EQ(failing_memory::Refused(), 3);
    // Afterwards a shortage is prompted for again.
    stubs::Reset();
    FailAllocations(0, 1);
    stubs::messageBoxAnswer = IDRETRY;
    LPVOID lpBlock = AllocGlobalBlock(100);
    EXPECT_NE(lpBlock, nullptr);
    EXPECT_EQ(stubs::messageBoxes.size(), 1u);
    FreeGlobalBlock(lpBlock);
}

// Each of the three page blocks refused for good (Cancel): start-up has no
// page buffers, none is left allocated, and the page and clear-mask blocks
// name themselves in the assertion box.
TEST_F(Memory, APageBufferThatCannotBeHadLeavesNone) {
    struct Case {
        int nSkip;  // blocks given before the refusals
        std::vector<std::string> assertions;
    } cases[] = {{0, {"lpDib"}}, {1, {"lpDibClear"}}, {2, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nSkip);
        stubs::Reset();
        Answer({});
        FailAllocations(c.nSkip, 1000);
        EXPECT_EQ(AllocPageBuffers(), 0);
        EXPECT_EQ(lpDib, nullptr);
        EXPECT_EQ(lpDibClear, nullptr);
        EXPECT_EQ(lpDibPrint, nullptr);
        EXPECT_EQ(stubs::messageBoxes.size(), 1u);
        EXPECT_EQ(stubs::assertions, c.assertions);
    }
    // Retry after a shortage that has passed: all three are there.
    stubs::Reset();
    Answer({IDRETRY});
    FailAllocations(1, 1);
    EXPECT_EQ(AllocPageBuffers(), 1);
    EXPECT_NE(lpDibClear, nullptr);
    EXPECT_EQ(stubs::messageBoxes.size(), 1u);
    EXPECT_TRUE(stubs::assertions.empty());
}

}  // namespace
