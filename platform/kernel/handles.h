// The handle table: every handle the platform gives out (windows, device
// contexts, GDI objects, memory blocks, cursors, MIDI devices...) is a small
// integer that indexes this table, so handles fit in 32 bits as the program
// expects. Objects are owned by the table once registered; a lookup shares
// that ownership while it is used.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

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

// The object behind a handle value, kept alive for as long as the caller
// holds it; null (and ERROR_INVALID_HANDLE) if the value is not a live handle
// of that kind. A value names one object only: once it is removed, its slot
// serves the next object under a new generation, never under the old value.
std::shared_ptr<HandleObject> FindHandle(uint32_t value, HandleKind kind);

// The kind of a live handle; none if the value is not one. Sets no error, so
// that a call taking handles of several kinds can ask before it looks.
std::optional<HandleKind> KindOf(uint32_t value);

// Removes the handle; the object goes once its last holder lets it go. False
// if it was not a live handle of that kind.
bool RemoveHandle(uint32_t value, HandleKind kind);

inline uint32_t HandleValue(const void* handle) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

// For objects used from any thread (windows that are posted to, MIDI output).
template <class T>
std::shared_ptr<T> Hold(const void* handle, HandleKind kind) {
    return std::static_pointer_cast<T>(FindHandle(HandleValue(handle), kind));
}

// For objects that only the user-interface thread makes and frees: the
// pointer stays valid on that thread until it removes the handle.
template <class T>
T* Find(const void* handle, HandleKind kind) {
    return static_cast<T*>(FindHandle(HandleValue(handle), kind).get());
}

template <class H>
H ToHandle(uint32_t value) {
    return reinterpret_cast<H>(static_cast<uintptr_t>(value));
}

}  // namespace plat
