// Looking up the functions of a shared library opened with dlopen, for the
// libraries the program loads only when it needs them.
#pragma once

#include <dlfcn.h>

namespace plat {

// Sets `function` to the library's symbol `name`; false when there is none.
template <class F>
bool Bind(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace plat
