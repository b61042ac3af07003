/*
 * Opens a library and fills its table row by row, stopping at the first missing name.
 */
#include "kernel/library.h"

#include <dlfcn.h>

namespace plat {

bool BindLibrary(const char* file, std::initializer_list<LibraryFunction> table) {
    // RTLD_NOW makes unresolved symbols fail here, not at a later call.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    for (const LibraryFunction& row : table) {
        void* address = dlsym(library, row.name);
        if (!address) {
            // Rows already filled keep their addresses after this.
            dlclose(library);
            return false;
        }
        row.set(row.function, address);
    }
    return true;
}

}  // namespace plat
