// The heap counter: malloc and its family are replaced for the whole process (libraries
// included, as glibc allows) and hand the work to glibc's own __libc_* entry points, so no
// symbol lookup (and no allocation of its own) is needed to find them; operator new and delete
// go through malloc and free. Counting costs one flag test while off.
#include "tests/alloc/heap_counter.h"

#include <execinfo.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

extern "C" {
// The replaced malloc family forwards to these rather than to malloc, which would now call itself.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
void __libc_free(void* block);
}

namespace {

// Every thread's allocations read this flag, so it is atomic; counted and the records are plain
// because only the counted thread writes them.
std::atomic<bool> counting{false};
pthread_t countedThread;
long counted = 0;
std::atomic<long> countedElsewhere{0};
int frameNumber = 0;
// A fixed array, so keeping a record never allocates and never re-enters malloc.
HeapRecord records[HEAP_RECORDS_KEPT];
int recordsKept = 0;
thread_local bool recording = false;  // backtrace itself must not be recorded

// Does nothing while counting is off, and from another thread only bumps countedElsewhere.
// Otherwise it counts the allocation, takes the stack, and adds it to the record whose depth and
// frames match exactly, or opens a new record. Once all 16 records are taken, a new stack is
// counted but recorded nowhere.
void Note(size_t size) {
    if (!counting.load(std::memory_order_relaxed)) return;
    if (!pthread_equal(pthread_self(), countedThread)) {
        countedElsewhere.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Allocations made inside this call, such as by backtrace, return here uncounted.
    if (recording) return;
    recording = true;
    ++counted;
    void* stack[HEAP_STACK_DEPTH];
    int depth = backtrace(stack, HEAP_STACK_DEPTH);
    HeapRecord* same = nullptr;
    for (int i = 0; i < recordsKept && same == nullptr; ++i) {
        HeapRecord& r = records[i];
        if (r.depth == depth && std::equal(stack, stack + depth, r.stack)) same = &r;
    }
    if (same == nullptr && recordsKept < HEAP_RECORDS_KEPT) {
        same = &records[recordsKept++];
        *same = HeapRecord{frameNumber, frameNumber, 0, size, depth, {}};
        std::copy(stack, stack + depth, same->stack);
    }
    if (same != nullptr) {
        same->count += 1;
        same->lastFrame = frameNumber;
    }
    recording = false;
}

}  // namespace

void HeapCountStart() {
    // The first backtrace loads the unwinder, which allocates: done here, before counting.
    void* warm[4];
    backtrace(warm, 4);
    // The tallies are reset before the thread is set and counting is turned on, so Note never sees
    // the old ones; records are not cleared, only overwritten as recordsKept grows again.
    counted = 0;
    countedElsewhere = 0;
    recordsKept = 0;
    frameNumber = 0;
    countedThread = pthread_self();
    counting = true;
}

// The tallies and records stay readable until the next start.
void HeapCountStop() {
    counting = false;
}

void HeapCountSetFrame(int frame) {
    frameNumber = frame;
}

long HeapCounted() {
    return counted;
}

long HeapCountedElsewhere() {
    return countedElsewhere;
}

int HeapRecordsKept() {
    return recordsKept;
}

// There is no bounds check, so i must be below HeapRecordsKept().
const HeapRecord& HeapRecordAt(int i) {
    return records[i];
}

// backtrace_symbols allocates, so if this runs while counting is on, the report's own allocations
// are counted too.
std::string HeapReport() {
    std::string text;
    for (int i = 0; i < recordsKept; ++i) {
        const HeapRecord& r = records[i];
        text += std::to_string(r.count) + " in frames " + std::to_string(r.firstFrame) + " to " +
                std::to_string(r.lastFrame) + ", the first of " + std::to_string(r.size) +
                " bytes, from:\n";
        char** names = backtrace_symbols(r.stack, r.depth);
        // The first two entries are Note and the replaced allocator; gtest's own are left out.
        for (int k = 2; k < r.depth && names != nullptr; ++k) {
            std::string name = names[k];
            if (name.find("testing") != std::string::npos) break;
            text += "    " + name + "\n";
        }
        // backtrace_symbols returns one malloc'd block, released with a single free.
        std::free(names);
    }
    return text;
}

extern "C" {

void* malloc(size_t size) {
    Note(size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    // Noted as the product of count and size: calloc(3, 8) is noted as 24 bytes.
    Note(count * size);
    return __libc_calloc(count, size);
}

// Noted even when block is null or the size shrinks: realloc(nullptr, 40) counts once.
void* realloc(void* block, size_t size) {
    Note(size);
    return __libc_realloc(block, size);
}

// Releasing a block is not counted.
void free(void* block) {
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) {
    Note(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    Note(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    // The alignment must be a power of two and a multiple of sizeof(void*); with 8-byte pointers,
    // both 24 and 4 return EINVAL before anything is counted.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    Note(size);
    void* block = __libc_memalign(alignment, size);
    // On failure *out is left unchanged.
    if (block == nullptr) return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(size_t size) {
    Note(size);
    return __libc_valloc(size);
}

void* pvalloc(size_t size) {
    Note(size);
    return __libc_pvalloc(size);
}

}  // extern "C"

namespace {

void* NewBlock(size_t size) {
    // A zero size asks for 1 byte, so new still returns a distinct block; going through malloc
    // makes each new count once.
    void* block = malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* NewAligned(size_t size, std::align_val_t alignment) {
    // Aligned new goes through aligned_alloc and so through memalign.
    void* block = aligned_alloc(static_cast<size_t>(alignment), size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(size_t size) {
    return NewBlock(size);
}
void* operator new[](size_t size) {
    return NewBlock(size);
}
// The nothrow forms return null on failure instead of throwing.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return malloc(size == 0 ? 1 : size);
}
void* operator new(size_t size, std::align_val_t alignment) {
    return NewAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return NewAligned(size, alignment);
}
// Every delete form ends in free, since glibc's free also releases blocks from memalign.
void operator delete(void* block) noexcept {
    free(block);
}
void operator delete[](void* block) noexcept {
    free(block);
}
void operator delete(void* block, size_t) noexcept {
    free(block);
}
void operator delete[](void* block, size_t) noexcept {
    free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    free(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept {
    free(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    free(block);
}
