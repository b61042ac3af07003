// The keys a host reports, named for what they are rather than for any
// system's codes; the window manager turns them into virtual keys (user/keys.h).
#pragma once

#include <cstdint>

namespace host {

// Letters, digits and function keys each run in order, so that a host may
// count from the first of them.
enum class Key : uint8_t {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Return,
    Space,
    Escape,
    Tab,
    Shift,
    Backspace,
    Delete,
    Insert,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
};

// The key `offset` places after `first` (Key::A + 2 is Key::C).
constexpr Key operator+(Key first, unsigned offset) {
    return static_cast<Key>(static_cast<unsigned>(first) + offset);
}

}  // namespace host
