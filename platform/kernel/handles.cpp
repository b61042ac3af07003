#include "kernel/handles.h"

#include <mutex>
#include <vector>

namespace plat {
namespace {

// Values start above the 16-bit range of resource ordinals and stay small;
// freed slots are reused last-in first-out.
constexpr uint32_t kFirstValue = 0x10000;
constexpr uint32_t kStride = 4;

struct Slot {
    HandleKind kind{};
    std::unique_ptr<HandleObject> obj;
};

struct Table {
    std::mutex lock;
    std::vector<Slot> slots;
    std::vector<uint32_t> freeIndices;
};

Table& table() {
    static Table* t = new Table;  // never destroyed: handles may be used during static destruction
    return *t;
}

bool indexOf(uint32_t value, size_t& index) {
    if (value < kFirstValue || (value - kFirstValue) % kStride != 0) return false;
    index = (value - kFirstValue) / kStride;
    return true;
}

}  // namespace

uint32_t AddHandle(HandleKind kind, std::unique_ptr<HandleObject> obj) {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    size_t index;
    if (!t.freeIndices.empty()) {
        index = t.freeIndices.back();
        t.freeIndices.pop_back();
    } else {
        index = t.slots.size();
        t.slots.emplace_back();
    }
    t.slots[index].kind = kind;
    t.slots[index].obj = std::move(obj);
    return kFirstValue + static_cast<uint32_t>(index) * kStride;
}

HandleObject* FindHandle(uint32_t value, HandleKind kind) {
    Table& t = table();
    size_t index;
    if (!indexOf(value, index)) return nullptr;
    std::lock_guard<std::mutex> guard(t.lock);
    if (index >= t.slots.size() || !t.slots[index].obj || t.slots[index].kind != kind) return nullptr;
    return t.slots[index].obj.get();
}

bool RemoveHandle(uint32_t value, HandleKind kind) {
    Table& t = table();
    size_t index;
    if (!indexOf(value, index)) return false;
    std::unique_ptr<HandleObject> doomed;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        if (index >= t.slots.size() || !t.slots[index].obj || t.slots[index].kind != kind) return false;
        doomed = std::move(t.slots[index].obj);
        t.freeIndices.push_back(static_cast<uint32_t>(index));
    }
    return true;  // the object is destroyed outside the lock
}

}  // namespace plat
