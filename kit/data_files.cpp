// The kit's data-file room: opening a data file only when it is a regular file within its
// kind's limit, reading a line file up to its limit, splitting it into lines, and the reason the
// last picture or sound file was refused.
#include "kit/data_files.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t FAILURE_SIZE = 256;

char lastFailure[FAILURE_SIZE] = "";
int lastError = 0;  // the system's error behind lastFailure, if any

void WriteReason(char* reason, size_t reasonSize, const char* text) {
    if (reason != nullptr && reasonSize > 0) std::snprintf(reason, reasonSize, "%s", text);
}

}  // namespace

SDL_RWops* KitOpenDataFile(const char* path, int64_t maxBytes, char* reason, size_t reasonSize) {
    char why[FAILURE_SIZE] = "";
    int error = 0;
    SDL_RWops* result = nullptr;
    // Opening without waiting: a FIFO with no writer would otherwise hold the start forever.
    const int fd = path == nullptr ? -1 : open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (path == nullptr) {
        std::snprintf(why, sizeof why, "no file name");
    } else if (fd < 0 || fstat(fd, &status) != 0) {
        error = errno;
    } else if (!S_ISREG(status.st_mode)) {
        std::snprintf(why, sizeof why, "not a regular file");
    } else if (status.st_size > maxBytes) {
        std::snprintf(why, sizeof why, "larger than %lld bytes", static_cast<long long>(maxBytes));
    } else {
        const int flags = fcntl(fd, F_GETFL);
        FILE* stream = nullptr;
        if (flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1) {
            stream = fdopen(fd, "rb");
        }
        if (stream == nullptr) {
            error = errno;
        } else {
            // From here the stream owns the descriptor.
            result = SDL_RWFromFP(stream, SDL_TRUE);
            if (result == nullptr) {
                std::snprintf(why, sizeof why, "%s", SDL_GetError());
                std::fclose(stream);
            }
            KitSetDataFileFailure(why);
            WriteReason(reason, reasonSize, why);
            return result;
        }
    }
    if (error != 0) std::snprintf(why, sizeof why, "%s", std::strerror(error));
    if (fd >= 0) close(fd);
    KitSetDataFileFailure(why);
    lastError = error;
    WriteReason(reason, reasonSize, why);
    errno = error;
    return nullptr;
}

int64_t KitReadDataFile(const char* path, char* buffer, size_t bufferSize, char* reason,
                        size_t reasonSize) {
    // No size limit at the door: only the first bufferSize bytes are ever read.
    SDL_RWops* file = KitOpenDataFile(path, INT64_MAX, reason, reasonSize);
    if (file == nullptr) return -1;
    size_t used = 0;
    while (used < bufferSize) {
        const size_t got = SDL_RWread(file, buffer + used, 1, bufferSize - used);
        if (got == 0) break;
        used += got;
    }
    // Asked of the file itself, not of its size when opened: it may have grown since.
    char next;
    if (used == bufferSize && SDL_RWread(file, &next, 1, 1) == 1 && reason != nullptr &&
        reasonSize > 0) {
        std::snprintf(reason, reasonSize, "longer than %zu bytes, the rest is ignored", bufferSize);
    }
    SDL_RWclose(file);
    return static_cast<int64_t>(used);
}

bool KitLoadDataFile(const char* path, int64_t maxBytes, KitDataBytes* data, char* reason,
                     size_t reasonSize) {
    *data = KitDataBytes{};
    SDL_RWops* file = KitOpenDataFile(path, maxBytes, reason, reasonSize);
    if (file == nullptr) return false;
    // The size at opening is only a first guess: the buffer grows, up to the limit, if the file
    // grows while it is read, and one byte past the limit refuses it.
    const Sint64 opened = SDL_RWsize(file);
    size_t capacity = opened > 0 ? static_cast<size_t>(opened) : 0;
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(capacity + 1));
    size_t used = 0;
    bool tooLarge = false;
    while (bytes != nullptr) {
        if (used == capacity + 1) {
            if (static_cast<int64_t>(used) > maxBytes) {
                tooLarge = true;
                break;
            }
            const size_t grown = std::min<size_t>(static_cast<size_t>(maxBytes), capacity * 2 + 4096);
            uint8_t* larger = static_cast<uint8_t*>(std::realloc(bytes, grown + 1));
            if (larger == nullptr) break;
            bytes = larger;
            capacity = grown;
        }
        const size_t got = SDL_RWread(file, bytes + used, 1, capacity + 1 - used);
        if (got == 0) break;
        used += got;
    }
    SDL_RWclose(file);
    if (bytes == nullptr || tooLarge) {
        std::free(bytes);
        char why[FAILURE_SIZE];
        if (tooLarge) {
            std::snprintf(why, sizeof why, "larger than %lld bytes", static_cast<long long>(maxBytes));
        } else {
            std::snprintf(why, sizeof why, "%s", std::strerror(ENOMEM));
        }
        KitSetDataFileFailure(why);
        WriteReason(reason, reasonSize, why);
        errno = 0;
        return false;
    }
    data->bytes = bytes;
    data->size = used;
    return true;
}

void KitFreeDataBytes(KitDataBytes* data) {
    std::free(data->bytes);
    *data = KitDataBytes{};
}

bool KitNextDataLine(const char* text, size_t size, size_t* position, char* line, size_t lineSize) {
    if (line == nullptr || lineSize < 2 || *position >= size) return false;
    size_t length = 0;
    while (*position < size && length + 1 < lineSize) {
        const char c = text[(*position)++];
        line[length++] = c;
        if (c == '\n') break;
    }
    line[length] = '\0';
    return true;
}

const char* KitDataFileFailure() {
    return lastFailure;
}

bool KitDataFileMissing() {
    return lastError == ENOENT;
}

void KitSetDataFileFailure(const char* reason) {
    lastError = 0;
    std::snprintf(lastFailure, sizeof lastFailure, "%s", reason == nullptr ? "" : reason);
}
