#include "kernel/handles.h"

#include "kernel/pi_mutex.h"

#include <windows.h>

#include <mutex>
#include <vector>

namespace plat {
namespace {

// A value is the slot's index and its generation: bits 2..19 hold the index
// plus kIndexBase (so that every value is above the 16-bit range of resource
// ordinals), bits 20..30 the generation. Freed slots are reused last-in
// first-out, each time under the next generation.
constexpr uint32_t kIndexBase = 0x4000;
constexpr uint32_t kIndexBits = 18;
constexpr uint32_t kMaxSlots = (1u << kIndexBits) - kIndexBase;
constexpr uint32_t kGenerations = 1u << 11;

struct Slot {
    HandleKind kind{};
    uint32_t generation = 0;
    std::shared_ptr<HandleObject> obj;
};

struct Table {
    PiMutex lock;  // taken by the timer thread too, for every MIDI call
    std::vector<Slot> slots;
    std::vector<uint32_t> freeIndices;
};

Table& table() {
    static Table* t = new Table;  // never destroyed: handles may be used during static destruction
    return *t;
}

uint32_t ValueOf(size_t index, uint32_t generation) {
    return (generation << (kIndexBits + 2)) | ((static_cast<uint32_t>(index) + kIndexBase) << 2);
}

// The slot a value names, if the value is well formed and that slot holds
// the object of that generation now. Called with the lock held.
Slot* Named(Table& t, uint32_t value) {
    uint32_t field = (value >> 2) & ((1u << kIndexBits) - 1);
    if ((value & 3) != 0 || value >> 31 || field < kIndexBase) return nullptr;
    size_t index = field - kIndexBase;
    if (index >= t.slots.size()) return nullptr;
    Slot& slot = t.slots[index];
    if (!slot.obj || slot.generation != value >> (kIndexBits + 2)) return nullptr;
    return &slot;
}

// The same, if it also holds an object of that kind.
Slot* Live(Table& t, uint32_t value, HandleKind kind) {
    Slot* slot = Named(t, value);
    return slot && slot->kind == kind ? slot : nullptr;
}

}  // namespace

uint32_t AddHandle(HandleKind kind, std::unique_ptr<HandleObject> obj) {
    Table& t = table();
    std::lock_guard<PiMutex> guard(t.lock);
    size_t index;
    if (!t.freeIndices.empty()) {
        index = t.freeIndices.back();
        t.freeIndices.pop_back();
    } else {
        if (t.slots.size() >= kMaxSlots) return 0;
        index = t.slots.size();
        t.slots.emplace_back();
    }
    Slot& slot = t.slots[index];
    slot.kind = kind;
    slot.obj = std::move(obj);
    return ValueOf(index, slot.generation);
}

std::shared_ptr<HandleObject> FindHandle(uint32_t value, HandleKind kind) {
    if (value == 0) return nullptr;
    Table& t = table();
    {
        std::lock_guard<PiMutex> guard(t.lock);
        if (Slot* slot = Live(t, value, kind)) return slot->obj;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::optional<HandleKind> KindOf(uint32_t value) {
    Table& t = table();
    std::lock_guard<PiMutex> guard(t.lock);
    if (const Slot* slot = Named(t, value)) return slot->kind;
    return std::nullopt;
}

bool RemoveHandle(uint32_t value, HandleKind kind) {
    Table& t = table();
    std::shared_ptr<HandleObject> doomed;
    {
        std::lock_guard<PiMutex> guard(t.lock);
        Slot* slot = Live(t, value, kind);
        if (!slot) return false;
        doomed = std::move(slot->obj);
        slot->generation = (slot->generation + 1) % kGenerations;
        t.freeIndices.push_back(static_cast<uint32_t>(slot - t.slots.data()));
    }
    return true;  // the object is destroyed outside the lock, by its last holder
}

}  // namespace plat
