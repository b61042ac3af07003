// Binding a library's functions from a table: all of them or none, and a
// library that cannot serve the whole table is not left loaded.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>

#include "kernel/library.h"

namespace {

constexpr const char* kLibrary = BIND_FIXTURE;  // the test's own, loaded by nothing else

bool Loaded(const char* file) {
    void* library = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (library) dlclose(library);  // the reference NOLOAD took
    return library != nullptr;
}

TEST(BindLibrary, FillsEveryFunctionOfTheTable) {
    size_t (*length)(const char*) = nullptr;
    int (*compare)(const char*, const char*) = nullptr;
    ASSERT_TRUE(plat::BindLibrary("libc.so.6", {{"strlen", &length}, {"strcmp", &compare}}));
    EXPECT_EQ(length("Quillon"), 7u);
    EXPECT_EQ(compare("a", "a"), 0);
}

TEST(BindLibrary, AMissingLibraryOrFunctionFailsAndLeavesNothingLoaded) {
    void (*function)() = nullptr;
    EXPECT_FALSE(plat::BindLibrary("libquillon-none.so.1", {{"strlen", &function}}));

    ASSERT_FALSE(Loaded(kLibrary));
    int (*answer)() = nullptr;
    EXPECT_FALSE(plat::BindLibrary(kLibrary, {{"bind_fixture_answer", &answer}, {"no_such_function", &function}}));
    EXPECT_FALSE(Loaded(kLibrary));

    ASSERT_TRUE(plat::BindLibrary(kLibrary, {{"bind_fixture_answer", &answer}}));
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(Loaded(kLibrary));  // kept for the life of the process
}

}  // namespace
