// The last error around one call, for the platform's tests: a call that
// succeeds must leave the last error as it found it, one that fails must set
// the code its documentation gives.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

namespace lasterror {

constexpr DWORD kUntouched = 0xC0DE;  // a value no call sets

// Runs a call that must succeed (a true result), with the last error set to
// kUntouched first; gives its result.
template <class Call>
auto Succeeds(const char* what, Call call) {
    SetLastError(kUntouched);
    auto result = call();
    EXPECT_TRUE(result) << what;
    EXPECT_EQ(GetLastError(), kUntouched) << what << " succeeded but changed the last error";
    return result;
}

// Runs a call that must fail (a false or null result) with `error`.
template <class Call>
void Fails(const char* what, DWORD error, Call call) {
    SetLastError(kUntouched);
    EXPECT_FALSE(call()) << what;
    EXPECT_EQ(GetLastError(), error) << what;
}

}  // namespace lasterror
