// Binding the functions of a shared library opened with dlopen, for the
// libraries the program loads only when it needs them (ALSA, FluidSynth,
// CUPS, libnotify). Each caller keeps one table: a function's name in the
// library and the pointer that receives it.
#pragma once

#include <initializer_list>
#include <type_traits>

namespace plat {

// One row of a library's table.
struct LibraryFunction {
    template <class F>
    LibraryFunction(const char* name, F* function)
        : name(name), function(function), set([](void* function, void* address) {
              *static_cast<F*>(function) = reinterpret_cast<F>(address);
          }) {
        static_assert(std::is_function_v<std::remove_pointer_t<F>>, "a row binds a pointer to a function");
    }
    const char* name;
    void* function;                                 // where the address goes
    void (*set)(void* function, void* address);  // stores it with the function's own type
};

// Opens the library `file` and fills every function of `table`. True when
// each one is found; the library then stays loaded for the life of the
// process. False when the library or any function is missing: it is closed
// again and none of the table's functions may be called.
bool BindLibrary(const char* file, std::initializer_list<LibraryFunction> table);

}  // namespace plat
