// The handle table: every handle the platform gives out (windows, device
// contexts, GDI objects, memory blocks, cursors, MIDI devices...) is a small
// integer that indexes this table, so handles fit in 32 bits as the program
// expects. Objects are owned by the table once registered.
#pragma once

#include <cstdint>
#include <memory>

namespace plat {

enum class HandleKind : uint8_t {
    GlobalMemory,
    Window,
    DeviceContext,
    Bitmap,
    Brush,
    Pen,
    Font,
    Cursor,
    Icon,
    Mutex,
    MidiOut,
    FileSearch,
};

struct HandleObject {
    virtual ~HandleObject() = default;
};

// Registers obj under a new handle value (never 0, below 2^31) and takes ownership.
uint32_t AddHandle(HandleKind kind, std::unique_ptr<HandleObject> obj);

// The object behind a handle value, or null if the value is not a live handle
// of that kind.
HandleObject* FindHandle(uint32_t value, HandleKind kind);

// Destroys the object and frees the value; false if it was not a live handle of that kind.
bool RemoveHandle(uint32_t value, HandleKind kind);

template <class T>
T* Find(const void* handle, HandleKind kind) {
    return static_cast<T*>(FindHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)), kind));
}

template <class H>
H ToHandle(uint32_t value) {
    return reinterpret_cast<H>(static_cast<uintptr_t>(value));
}

inline uint32_t HandleValue(const void* handle) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace plat
