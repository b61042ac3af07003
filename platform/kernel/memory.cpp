// Global memory blocks. A fixed block's handle is its pointer; a moveable
// block has a handle of its own in the handle table and is reached through
// GlobalLock. Every live block is also listed by its first byte, so that
// GlobalHandle works for both kinds. One lock guards all of it, so blocks
// may be used from any thread. Running out of memory is reported as the API
// documents (a null result), never as an exception.

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <unordered_map>

#include "kernel/handles.h"
#include "kernel/memory.h"

namespace {

struct MoveableBlock final : plat::HandleObject {
    void* data = nullptr;
    unsigned locks = 0;
    ~MoveableBlock() override { std::free(data); }
};

struct BlockInfo {
    HGLOBAL handle;  // the pointer itself for a fixed block
    size_t size;
};

struct Blocks {
    std::mutex lock;
    std::unordered_map<const void*, BlockInfo> byAddress;
};

Blocks& AllBlocks() {
    static Blocks* b = new Blocks;  // never destroyed: blocks may be freed during static destruction
    return *b;
}

BlockInfo* FindFixed(Blocks& b, HGLOBAL h) {
    auto it = b.byAddress.find(h);
    return it != b.byAddress.end() && it->second.handle == h ? &it->second : nullptr;
}

MoveableBlock* FindMoveable(HGLOBAL h) { return plat::Find<MoveableBlock>(h, plat::HandleKind::GlobalMemory); }

// Throws when the handle table cannot grow; data stays the caller's then.
HGLOBAL NewMoveableHandle(void* data) {
    std::unique_ptr<MoveableBlock> block(new (std::nothrow) MoveableBlock);
    if (!block) throw std::bad_alloc();
    MoveableBlock* raw = block.get();
    HGLOBAL h = plat::ToHandle<HGLOBAL>(plat::AddHandle(plat::HandleKind::GlobalMemory, std::move(block)));
    raw->data = data;
    return h;
}

std::atomic<plat::AllocationGate> allocationGate{nullptr};

HGLOBAL InvalidHandle() {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

}  // namespace

void plat::SetAllocationGate(AllocationGate gate) { allocationGate.store(gate); }

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, size_t dwBytes) {
    size_t n = dwBytes ? dwBytes : 1;  // a zero-sized block still gets an address of its own
    const plat::AllocationGate gate = allocationGate.load();
    void* data = nullptr;
    if (!gate || gate(dwBytes)) data = (uFlags & GMEM_ZEROINIT) ? std::calloc(1, n) : std::malloc(n);
    if (data) {
        Blocks& b = AllBlocks();
        std::lock_guard<std::mutex> guard(b.lock);
        try {
            BlockInfo& info = b.byAddress.emplace(data, BlockInfo{data, dwBytes}).first->second;
            if (uFlags & GMEM_MOVEABLE) {
                try {
                    info.handle = NewMoveableHandle(data);
                } catch (const std::exception&) {
                    b.byAddress.erase(data);
                    throw;
                }
            }
            return info.handle;
        } catch (const std::exception&) {
            std::free(data);
        }
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    Blocks& b = AllBlocks();
    std::lock_guard<std::mutex> guard(b.lock);
    if (FindFixed(b, hMem)) return hMem;
    MoveableBlock* block = FindMoveable(hMem);
    if (!block) return InvalidHandle();
    ++block->locks;
    return block->data;
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    Blocks& b = AllBlocks();
    std::lock_guard<std::mutex> guard(b.lock);
    if (FindFixed(b, hMem)) return TRUE;  // a fixed block has no lock count to lower
    MoveableBlock* block = FindMoveable(hMem);
    if (!block) {
        InvalidHandle();
        return FALSE;
    }
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->locks > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (!hMem) return nullptr;
    Blocks& b = AllBlocks();
    std::lock_guard<std::mutex> guard(b.lock);
    if (FindFixed(b, hMem)) {
        b.byAddress.erase(hMem);
        std::free(hMem);
        return nullptr;
    }
    MoveableBlock* block = FindMoveable(hMem);
    if (!block) {
        InvalidHandle();
        return hMem;
    }
    // A locked block is freed too, as documented.
    b.byAddress.erase(block->data);
    plat::RemoveHandle(plat::HandleValue(hMem), plat::HandleKind::GlobalMemory);
    return nullptr;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
    Blocks& b = AllBlocks();
    std::lock_guard<std::mutex> guard(b.lock);
    auto it = b.byAddress.find(pMem);
    if (it == b.byAddress.end()) return InvalidHandle();
    return it->second.handle;
}

size_t WINAPI GlobalSize(HGLOBAL hMem) {
    Blocks& b = AllBlocks();
    std::lock_guard<std::mutex> guard(b.lock);
    if (BlockInfo* fixed = FindFixed(b, hMem)) return fixed->size;
    MoveableBlock* block = FindMoveable(hMem);
    if (!block) {
        InvalidHandle();
        return 0;
    }
    return b.byAddress.at(block->data).size;
}
