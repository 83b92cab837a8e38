// The kit's picture decoding room: a picture already read whole into memory and checked (see
// kit/picture_header.h) is decoded from those same bytes into ARGB8888 pixels, PNG by libpng and
// JPEG by libjpeg directly, BMP by SDL's loader. The decoders print nothing, read nothing past
// the last row, and ask every few milliseconds whether the player wants to quit, stopping when
// so: a picture at its limits decodes in well under a second, but start-up must end at once.
#include <SDL.h>
#include <SDL_image.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include "kit/data_files.h"
#include "kit/kit_internal.h"

namespace {

constexpr Uint64 QUIT_CHECK_MS = 5;
// What libjpeg may hold beyond the pixels: a progressive picture's coefficients, 2 bytes each,
// three colours at full resolution for the largest picture allowed, and room to spare.
constexpr long JPEG_MEMORY_LIMIT = 64L * 1024 * 1024;

// Whether the player asked to quit, asked of the kit at most every QUIT_CHECK_MS.
struct QuitWatch {
    Uint64 next = 0;
    bool asked = false;
    bool Asked() {
        if (asked) return true;
        const Uint64 now = SDL_GetTicks64();
        if (now < next) return false;
        next = now + QUIT_CHECK_MS;
        asked = KitQuitAsked();
        return asked;
    }
};

SDL_Surface* MakePixels(int width, int height) {
    return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
}

uint8_t* RowOf(SDL_Surface* surface, int y) {
    return static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
}

// ---- PNG ----------------------------------------------------------------------------------

struct PngSource {
    const uint8_t* bytes;
    size_t size;
    size_t at;
};

void ReadPngBytes(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->at) png_error(png, "cut short");
    std::memcpy(out, source->bytes + source->at, count);
    source->at += count;
}

[[noreturn]] void StopPng(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Chunks that change nothing the game draws: never read, so that none of them (a compressed
// text or colour profile) costs time or memory. tRNS stays: it makes pixels transparent.
constexpr png_byte IGNORED_PNG_CHUNKS[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0"
                                          "pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";

// Every layout expanded to 8-bit blue, green, red and alpha bytes: ARGB8888 in memory. An
// interlaced picture is put together pass by pass in the same rows.
SDL_Surface* DecodePng(const uint8_t* bytes, size_t size, int sideLimit, QuitWatch* quit) {
    PngSource source{bytes, size, 0};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, StopPng, IgnorePngWarning);
    if (png == nullptr) return nullptr;
    png_infop info = png_create_info_struct(png);
    SDL_Surface* volatile pixels = nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        if (pixels != nullptr) SDL_FreeSurface(pixels);
        return nullptr;
    }
    png_set_read_fn(png, &source, ReadPngBytes);
    png_set_user_limits(png, static_cast<png_uint_32>(sideLimit),
                        static_cast<png_uint_32>(sideLimit));
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, IGNORED_PNG_CHUNKS,
                                static_cast<int>(sizeof IGNORED_PNG_CHUNKS / 5));
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "layout");
    pixels = MakePixels(width, height);
    if (pixels == nullptr) png_error(png, "no memory");
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            png_read_row(png, RowOf(pixels, y), nullptr);
            if (quit->Asked()) png_error(png, "quit");
        }
    }
    // No png_read_end: nothing after the last row is inflated or even looked at.
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

// ---- JPEG ---------------------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

[[noreturn]] void StopJpeg(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr /*info*/, int /*level*/) {}
void IgnoreJpegOutput(j_common_ptr /*info*/) {}

struct JpegProgress {
    jpeg_progress_mgr manager;
    QuitWatch* quit;
};

// Called by libjpeg through each pass of its decoding: no more scans than the check counted
// (a decoder that found more stops), and none once the player asked to quit.
void WatchJpeg(j_common_ptr info) {
    auto* progress = reinterpret_cast<JpegProgress*>(info->progress);
    const auto* decoding = reinterpret_cast<j_decompress_ptr>(info);
    if (decoding->input_scan_number > KIT_JPEG_SCAN_LIMIT || progress->quit->Asked()) {
        StopJpeg(info);
    }
}

// Grey or colour (YCbCr or RGB) pictures, as blue, green, red and alpha bytes.
SDL_Surface* DecodeJpeg(const uint8_t* bytes, size_t size, QuitWatch* quit) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    JpegProgress progress{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = StopJpeg;
    errors.manager.emit_message = IgnoreJpegMessage;
    errors.manager.output_message = IgnoreJpegOutput;
    SDL_Surface* volatile pixels = nullptr;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        if (pixels != nullptr) SDL_FreeSurface(pixels);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = JPEG_MEMORY_LIMIT;
    progress.manager.progress_monitor = WatchJpeg;
    progress.quit = quit;
    info.progress = &progress.manager;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 1 && info.num_components != 3) StopJpeg(reinterpret_cast<j_common_ptr>(&info));
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    pixels = MakePixels(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (pixels == nullptr) StopJpeg(reinterpret_cast<j_common_ptr>(&info));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = RowOf(pixels, static_cast<int>(info.output_scanline));
        if (jpeg_read_scanlines(&info, &row, 1) != 1) StopJpeg(reinterpret_cast<j_common_ptr>(&info));
        if (quit->Asked()) StopJpeg(reinterpret_cast<j_common_ptr>(&info));
    }
    // No jpeg_finish_decompress: what follows the last row is never read.
    jpeg_destroy_decompress(&info);
    return pixels;
}

// ---- BMP ----------------------------------------------------------------------------------

// SDL's loader, quick within the pixel limit, does not ask about quitting itself: asked first.
SDL_Surface* DecodeBmp(const uint8_t* bytes, size_t size, QuitWatch* quit) {
    if (quit->Asked()) return nullptr;
    SDL_RWops* memory = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    if (memory == nullptr) return nullptr;
    SDL_Surface* loaded = IMG_LoadBMP_RW(memory);
    SDL_RWclose(memory);
    if (loaded == nullptr) return nullptr;
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    return pixels;
}

}  // namespace

SDL_Surface* KitDecodePicture(const uint8_t* bytes, size_t size, const KitPictureHeader& header,
                              char* reason, size_t reasonSize) {
    if (reason != nullptr && reasonSize > 0) reason[0] = '\0';
    QuitWatch quit;
    SDL_Surface* pixels = nullptr;
    switch (header.format) {
        case PICTURE_PNG: pixels = DecodePng(bytes, size, KIT_PICTURE_SIDE_LIMIT, &quit); break;
        case PICTURE_JPEG: pixels = DecodeJpeg(bytes, size, &quit); break;
        case PICTURE_BMP: pixels = DecodeBmp(bytes, size, &quit); break;
        default: break;
    }
    if (quit.asked) {
        if (pixels != nullptr) SDL_FreeSurface(pixels);
        if (reason != nullptr && reasonSize > 0) {
            std::snprintf(reason, reasonSize, "stopped, the game is closing");
        }
        return nullptr;
    }
    return pixels;
}
