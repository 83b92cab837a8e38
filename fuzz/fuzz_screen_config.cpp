// Fuzzes the screen configuration: arbitrary bytes are parsed as dats/zscrcnf.txt's text by the
// reader's own parser, and its mode is checked against a plain model of the rule (pieces of at
// most 1023 bytes ending at a line end; "S:" and a digit 0 to 3 at the start of a piece; last
// wins). Nothing is written to disk.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "shell/frame_loop.h"

namespace {

int ExpectedMode(const uint8_t* data, size_t size) {
    int mode = 0;
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && end - start < 1023) {
            if (data[end++] == '\n') break;
        }
        size_t length = end - start;
        const uint8_t* p = data + start;
        if (length >= 3 && p[0] == 'S' && p[1] == ':' && p[2] >= '0' && p[2] <= '3') {
            mode = p[2] - '0';
        }
        start = end;
    }
    return mode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int mode = ParseScreenConfig(reinterpret_cast<const char*>(data), size);
    if (mode != ExpectedMode(data, size)) {
        std::fprintf(stderr, "mode %d, expected %d\n", mode, ExpectedMode(data, size));
        std::abort();
    }
    return 0;
}
