// Fuzzes the screen configuration reader: arbitrary bytes become dats/zscrcnf.txt, the real
// reader runs, and its mode is checked against a plain model of the rule (pieces of at most
// 1023 bytes ending at a line end; "S:" and a digit 0 to 3 at the start of a piece; last wins).
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/kit_seam.h"
#include "shell/frame_loop.h"

namespace {

std::string tempDir;
std::string configPath;

void RemoveTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(tempDir, ignored);
}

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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/pomurikone-fuzz-config-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    tempDir = pattern;
    std::atexit(RemoveTempDir);
    mkdir((tempDir + "/dats").c_str(), 0700);
    configPath = tempDir + "/dats/zscrcnf.txt";
    KitSeamEnable();
    KitSeamSetBaseDirectory(tempDir.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(configPath.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    screenMode = 3;
    ReadScreenConfig();
    if (screenMode != ExpectedMode(data, size)) {
        std::fprintf(stderr, "mode %d, expected %d\n", screenMode, ExpectedMode(data, size));
        std::abort();
    }
    return 0;
}
