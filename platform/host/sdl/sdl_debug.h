// What SDL said when a step failed, for a grown-up who asks (QUILLON_DEBUG).
#pragma once

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace host {

inline void DebugLine(const char* what) {
    if (std::getenv("QUILLON_DEBUG")) std::fprintf(stderr, "Quillon: %s: %s\n", what, SDL_GetError());
}

}  // namespace host
