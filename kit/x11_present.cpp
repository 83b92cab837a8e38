// The software renderer's present on X11 without SDL's blitter or a round trip; see
// x11_present.h.
#include "kit/x11_present.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t COLOUR_BITS = 0xFFFFFF;  // what SDL's copy into the window leaves

struct X11Present {
    bool active = false;
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    // The back buffer read back, and the window's picture the image sends: made again only
    // when a size changes, so a steady frame allocates nothing.
    uint32_t* buffer = nullptr;
    int bufferW = 0;
    int bufferH = 0;
    // The back buffer as last sent: only the band of rows that changed since goes to the
    // server, unless the window's picture must be sent whole (new, resized or exposed).
    uint32_t* shown = nullptr;
    bool sendWhole = true;
    uint32_t* pixels = nullptr;
    XImage* image = nullptr;
    // On a local server the window picture lies in memory shared with it: the server reads it
    // from there, where through the socket Xlib would copy it twice more every frame.
    bool shared = false;
    XShmSegmentInfo segment{};
    int windowW = 0;
    int windowH = 0;
};

X11Present present;

void DropWindowPicture() {
    if (present.image != nullptr) {
        present.image->data = nullptr;  // freed below, not by Xlib
        XDestroyImage(present.image);
        present.image = nullptr;
    }
    if (present.shared) {
        XShmDetach(present.display, &present.segment);
        XSync(present.display, False);
        shmdt(present.segment.shmaddr);
        present.segment = XShmSegmentInfo{};
        present.shared = false;
    } else {
        std::free(present.pixels);
    }
    present.pixels = nullptr;
    present.windowW = 0;
    present.windowH = 0;
}

// A black picture of the window's size and an image over it, if X reads it as the kit writes
// it: 32 bits a pixel, red, green and blue in the low three bytes, this machine's byte order.
bool attachRefused = false;

int NoteAttachRefused(Display*, XErrorEvent*) {
    attachRefused = true;
    return 0;
}

// The window picture in a shared segment, if the server is on this machine and takes it. A
// server reached through the network is not offered one: a segment number of this machine
// may name another segment on the server's. Asked of a server without MIT-SHM, the version
// query would have Xlib print a line of its own.
bool MakeSharedPicture(int w, int h) {
    int opcode;
    int event;
    int error;
    int major;
    int minor;
    Bool pixmaps;
    if (!KitX11LocalConnection(ConnectionNumber(present.display)) ||
        !XQueryExtension(present.display, "MIT-SHM", &opcode, &event, &error) ||
        !XShmQueryVersion(present.display, &major, &minor, &pixmaps)) {
        return false;
    }
    XShmSegmentInfo& segment = present.segment;
    present.image = XShmCreateImage(present.display, present.visual,
                                    static_cast<unsigned>(present.depth), ZPixmap, nullptr,
                                    &segment, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (present.image == nullptr) return false;
    const size_t bytes = static_cast<size_t>(present.image->bytes_per_line) * h;
    segment.shmid =
        present.image->bytes_per_line == w * 4 ? shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600) : -1;
    void* memory =
        segment.shmid >= 0 ? shmat(segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (memory == reinterpret_cast<void*>(-1)) {
        if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(present.image);
        present.image = nullptr;
        segment = XShmSegmentInfo{};
        return false;
    }
    segment.shmaddr = present.image->data = static_cast<char*>(memory);
    segment.readOnly = False;
    std::memset(memory, 0, bytes);
    XSync(present.display, False);
    attachRefused = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(NoteAttachRefused);
    const bool attached = XShmAttach(present.display, &segment) != 0;
    XSync(present.display, False);
    XSetErrorHandler(previous);
    // Marked for removal now: it goes when both sides have let it go, even if the game dies.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached || attachRefused) {
        present.image->data = nullptr;
        XDestroyImage(present.image);
        present.image = nullptr;
        shmdt(memory);
        segment = XShmSegmentInfo{};
        return false;
    }
    present.pixels = static_cast<uint32_t*>(memory);
    present.shared = true;
    return true;
}

bool MakeWindowPicture(int w, int h) {
    DropWindowPicture();
    if (w <= 0 || h <= 0) return false;
    if (!MakeSharedPicture(w, h)) {
        present.pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(w) * h, 4));
        if (present.pixels == nullptr) return false;
        present.image =
            XCreateImage(present.display, present.visual, static_cast<unsigned>(present.depth),
                         ZPixmap, 0, reinterpret_cast<char*>(present.pixels),
                         static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4);
    }
    if (present.image == nullptr) {
        DropWindowPicture();
        return false;
    }
    present.image->byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
    if (present.image->bits_per_pixel != 32 || present.image->red_mask != 0xFF0000 ||
        present.image->green_mask != 0x00FF00 || present.image->blue_mask != 0x0000FF) {
        DropWindowPicture();
        return false;
    }
    present.windowW = w;
    present.windowH = h;
    present.sendWhole = true;
    return true;
}

void DropBuffers() {
    std::free(present.buffer);
    std::free(present.shown);
    present.buffer = nullptr;
    present.shown = nullptr;
    present.bufferW = 0;
    present.bufferH = 0;
}

bool MakeBuffers(int w, int h) {
    DropBuffers();
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    present.buffer = static_cast<uint32_t*>(std::malloc(bytes));
    present.shown = static_cast<uint32_t*>(std::malloc(bytes));
    if (present.buffer == nullptr || present.shown == nullptr) {
        DropBuffers();
        return false;
    }
    present.bufferW = w;
    present.bufferH = h;
    present.sendWhole = true;
    return true;
}

// The first and last rows in which the two w x h pictures differ; false when they are the same.
bool ChangedRows(const uint32_t* a, const uint32_t* b, int w, int h, int* first, int* last) {
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    int top = 0;
    while (top < h && std::memcmp(a + static_cast<size_t>(top) * w,
                                  b + static_cast<size_t>(top) * w, rowBytes) == 0) {
        ++top;
    }
    if (top == h) return false;
    int bottom = h - 1;
    while (std::memcmp(a + static_cast<size_t>(bottom) * w, b + static_cast<size_t>(bottom) * w,
                       rowBytes) == 0) {
        --bottom;
    }
    *first = top;
    *last = bottom;
    return true;
}

// Each pixel of the w x h source as a scale x scale block from `out` on (pitch in pixels).
void Enlarge(const uint32_t* source, int w, int h, int scale, uint32_t* out, int pitch) {
    const size_t rowBytes = static_cast<size_t>(w) * scale * 4;
    for (int y = 0; y < h; ++y, source += w, out += static_cast<ptrdiff_t>(pitch) * scale) {
        uint32_t* row = out;
        if (scale == 1) {
            for (int x = 0; x < w; ++x) row[x] = source[x] & COLOUR_BITS;
        } else if (scale == 2) {
            for (int x = 0; x < w; ++x) row[2 * x] = row[2 * x + 1] = source[x] & COLOUR_BITS;
        } else {
            for (int x = 0; x < w; ++x) {
                const uint32_t colour = source[x] & COLOUR_BITS;
                for (int k = 0; k < scale; ++k) *row++ = colour;
            }
        }
        for (int k = 1; k < scale; ++k)
            std::memcpy(out + static_cast<ptrdiff_t>(pitch) * k, out, rowBytes);
    }
}

}  // namespace

bool KitX11LocalConnection(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

KitX11Way KitX11PresentWay() {
    if (!present.active) return KIT_X11_NOT_PRESENTING;
    return present.shared ? KIT_X11_SHARED_MEMORY : KIT_X11_SOCKET;
}

bool KitX11PresentStart(SDL_Window* window, SDL_Renderer* renderer) {
    KitX11PresentEnd();
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strcmp(info.name, "software") != 0) {
        return false;
    }
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(wm.info.x11.display, wm.info.x11.window, &attributes) == 0) {
        return false;
    }
    present.display = wm.info.x11.display;
    present.window = wm.info.x11.window;
    present.visual = attributes.visual;
    present.depth = attributes.depth;
    present.gc = XCreateGC(present.display, present.window, 0, nullptr);
    if (present.gc == nullptr || !MakeWindowPicture(attributes.width, attributes.height)) {
        KitX11PresentEnd();
        return false;
    }
    present.active = true;
    return true;
}

bool KitX11Present(SDL_Renderer* renderer, SDL_Texture* backBuffer, int bufferW, int bufferH,
                   const SDL_Rect& dest, int outW, int outH) {
    if (!present.active || bufferW <= 0 || bufferH <= 0) return false;
    const int scale = dest.w / bufferW;
    if (scale < 1 || dest.w != bufferW * scale || dest.h != bufferH * scale || dest.x < 0 ||
        dest.y < 0 || dest.x + dest.w > outW || dest.y + dest.h > outH) {
        return false;
    }
    if ((outW != present.windowW || outH != present.windowH) && !MakeWindowPicture(outW, outH)) {
        return false;
    }
    if ((bufferW != present.bufferW || bufferH != present.bufferH) &&
        !MakeBuffers(bufferW, bufferH)) {
        return false;
    }
    if (SDL_SetRenderTarget(renderer, backBuffer) != 0 ||
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, present.buffer,
                             bufferW * 4) != 0) {
        return false;
    }
    int first = 0;
    int last = bufferH - 1;
    if (!present.sendWhole &&
        !ChangedRows(present.buffer, present.shown, bufferW, bufferH, &first, &last)) {
        return true;  // the window already shows this picture
    }
    const int rows = last - first + 1;
    Enlarge(present.buffer + static_cast<ptrdiff_t>(first) * bufferW, bufferW, rows, scale,
            present.pixels + static_cast<ptrdiff_t>(dest.y + first * scale) * outW + dest.x, outW);
    // The whole window with its black bars, or the band of the picture that changed.
    int x = 0;
    int y = 0;
    int w = outW;
    int h = outH;
    if (!present.sendWhole) {
        x = dest.x;
        y = dest.y + first * scale;
        w = dest.w;
        h = rows * scale;
    }
    // No completion event is asked for: the server has read the picture long before the next
    // frame writes it, and an event would be read into fresh memory.
    if (present.shared) {
        XShmPutImage(present.display, present.window, present.gc, present.image, x, y, x, y,
                     static_cast<unsigned>(w), static_cast<unsigned>(h), False);
    } else {
        XPutImage(present.display, present.window, present.gc, present.image, x, y, x, y,
                  static_cast<unsigned>(w), static_cast<unsigned>(h));
    }
    XFlush(present.display);
    std::swap(present.buffer, present.shown);
    present.sendWhole = false;
    return true;
}

void KitX11PresentWhole() {
    present.sendWhole = true;
}

void KitX11PresentEnd() {
    DropWindowPicture();
    DropBuffers();
    if (present.gc != nullptr) XFreeGC(present.display, present.gc);
    present = X11Present{};
}
