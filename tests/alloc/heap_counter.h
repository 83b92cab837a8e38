// Counts heap allocations made while counting is on: every malloc, calloc, realloc, aligned
// allocation and operator new of the process goes through heap_counter.cpp. Allocations on the
// counted thread (the one that turned counting on) are recorded with their size, the frame
// number the test sets and the call stack, one record per distinct call stack; other threads'
// are only counted.
#pragma once

#include <cstddef>
#include <string>

constexpr int HEAP_RECORDS_KEPT = 16;
constexpr int HEAP_STACK_DEPTH = 24;

struct HeapRecord {
    int firstFrame;
    int lastFrame;
    long count;
    size_t size;  // of the first
    int depth;
    void* stack[HEAP_STACK_DEPTH];
};

void HeapCountStart();  // counts from here on this thread; clears earlier counts
void HeapCountStop();
void HeapCountSetFrame(int frame);  // the frame number later allocations are recorded under
long HeapCounted();                 // on the counted thread
long HeapCountedElsewhere();        // on other threads while counting
int HeapRecordsKept();
const HeapRecord& HeapRecordAt(int i);

// The kept records: how many, in which frames, the first one's size and the call stack up to
// the test's own code, one function a line.
std::string HeapReport();
