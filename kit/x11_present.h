// The software renderer's present on X11, done by the kit. SDL's own scales the back buffer
// into the window surface with its general per-pixel blitter, then waits for the X server to
// answer after every picture (XSync), and each answer is read into freshly allocated memory:
// three allocations a frame. The kit enlarges the back buffer by its whole scale itself (each
// pixel a block, as SDL's nearest-neighbour scaling does) into a window picture it keeps, and
// sends the band of rows that changed since the last frame with a flush, from memory shared
// with the server where it is local (MIT-SHM), else with XPutImage through the socket: one-way
// requests, no answer, nothing allocated. The socket holds the game back if the server falls
// behind, as the wait did.
#pragma once

#include <SDL.h>

// After the renderer is made: true when the kit presents this window itself (SDL's X11 video
// driver with the software renderer, a window of 24-bit colour in 32-bit pixels); false leaves
// the present to SDL.
bool KitX11PresentStart(SDL_Window* window, SDL_Renderer* renderer);
// Shows the back buffer (bufferW x bufferH, selected as the render target by this call) at
// `dest` of the window (outW x outH pixels), black around it. False, with nothing sent, when
// the kit does not present this window or dest is not the buffer at a whole scale inside the
// window: the caller presents through SDL instead.
bool KitX11Present(SDL_Renderer* renderer, SDL_Texture* backBuffer, int bufferW, int bufferH,
                   const SDL_Rect& dest, int outW, int outH);
// The window's picture was lost (exposed): the next present sends it whole, not only the rows
// that changed.
void KitX11PresentWhole();
// Before the window goes: frees what the present holds.
void KitX11PresentEnd();

// How the kit sends the window's picture: not at all (SDL presents), from memory shared with
// the server, or through the socket.
enum KitX11Way { KIT_X11_NOT_PRESENTING, KIT_X11_SHARED_MEMORY, KIT_X11_SOCKET };
KitX11Way KitX11PresentWay();
// Whether a connection to an X server (its socket) reaches a server on this machine, with
// which memory can be shared: a local socket, not one through the network.
bool KitX11LocalConnection(int socket);
