// The kit's drawing room: the draw target, clearing, presenting the back buffer to the window
// (stretched in a scaled window, letterboxed on a full screen), colours, the blend state and
// boxes.
#include "kit/blit.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/x11_present.h"

namespace {

int blendMode = BLEND_NONE;
int blendParam = 255;
bool drawableCreateFlag = false;

// Where the back buffer lands in a window of outW x outH: a scaled window is filled (it has
// exactly the screen's proportions); a full screen gets the largest whole-number scale that fits,
// centred between black bars, or a proportional shrink when even scale 1 does not fit.
SDL_Rect PresentRect(int outW, int outH, int bufferW, int bufferH) {
    if (kitSettings.windowed) return SDL_Rect{0, 0, outW, outH};
    int scale = outW / bufferW < outH / bufferH ? outW / bufferW : outH / bufferH;
    int w = bufferW * scale;
    int h = bufferH * scale;
    if (scale < 1) {
        if (outW * bufferH < outH * bufferW) {
            w = outW;
            h = outW * bufferH / bufferW;
        } else {
            h = outH;
            w = outH * bufferW / bufferH;
        }
    }
    return SDL_Rect{(outW - w) / 2, (outH - h) / 2, w, h};
}

}  // namespace

void KitDrawStart() {
    blendMode = BLEND_NONE;
    blendParam = 255;
    drawableCreateFlag = false;
    kitSystem.drawTarget = DRAW_TARGET_BACK;
    SDL_SetRenderDrawColor(kitSystem.renderer, 0, 0, 0, 255);
    SDL_RenderClear(kitSystem.renderer);
}

bool KitDrawableCreateFlag() {
    return drawableCreateFlag;
}

SDL_Texture* KitTargetTexture(int target) {
    if (target == DRAW_TARGET_BACK) return kitSystem.backBuffer;
    return KitDrawableTexture(target);
}

void KitBlendFor(bool keyed, SDL_BlendMode* mode, uint8_t* alpha) {
    switch (blendMode) {
        case BLEND_ALPHA:
            *mode = SDL_BLENDMODE_BLEND;
            *alpha = static_cast<uint8_t>(blendParam);
            break;
        case BLEND_ADD:
            *mode = SDL_BLENDMODE_ADD;
            *alpha = static_cast<uint8_t>(blendParam);
            break;
        default:
            *mode = keyed ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
            *alpha = 255;
            break;
    }
}

int SetDrawableCreateFlag(int flag) {
    drawableCreateFlag = flag != 0;
    return 0;
}

int SelectDrawTarget(int target) {
    if (!kitSystem.started) return -1;
    SDL_Texture* texture = KitTargetTexture(target);
    if (texture == nullptr) return -1;
    KitOwnRowsBack();
    if (SDL_SetRenderTarget(kitSystem.renderer, texture) != 0) return -1;
    kitSystem.drawTarget = target;
    return 0;
}

int ClearDrawTarget() {
    if (!kitSystem.started) return -1;
    KitOwnRowsDrop();
    SDL_SetRenderDrawColor(kitSystem.renderer, 0, 0, 0, 255);
    return SDL_RenderClear(kitSystem.renderer) == 0 ? 0 : -1;
}

int PresentBackBuffer() {
    if (!kitSystem.started) return -1;
    KitSoundFrameShown();
    SDL_Renderer* renderer = kitSystem.renderer;
    KitOwnRowsBack();
    SDL_SetRenderTarget(renderer, nullptr);
    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    const int bufferW = kitSettings.screenWidth;
    const int bufferH = kitSettings.screenHeight;
    const SDL_Rect dest = PresentRect(outW, outH, bufferW, bufferH);
    if (!KitX11Present(renderer, kitSystem.backBuffer, bufferW, bufferH, dest, outW, outH)) {
        SDL_SetRenderTarget(renderer, nullptr);
        // Black bars where the picture does not reach; a picture that fills the window
        // replaces every pixel, and clearing under it would cost the software renderer a pass.
        if (dest.x > 0 || dest.y > 0 || dest.w < outW || dest.h < outH) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
        }
        SDL_SetTextureBlendMode(kitSystem.backBuffer, SDL_BLENDMODE_NONE);
        SDL_SetTextureAlphaMod(kitSystem.backBuffer, 255);
        SDL_RenderCopy(renderer, kitSystem.backBuffer, nullptr, &dest);
        SDL_RenderPresent(renderer);
    }
    SDL_SetRenderTarget(renderer, KitTargetTexture(kitSystem.drawTarget));
    return 0;
}

unsigned int MakeColorValue(int red, int green, int blue) {
    return (static_cast<unsigned>(red & 0xFF) << 16) | (static_cast<unsigned>(green & 0xFF) << 8) |
           static_cast<unsigned>(blue & 0xFF);
}

int SetBlendState(int mode, int param) {
    if (mode != BLEND_NONE && mode != BLEND_ALPHA && mode != BLEND_ADD) return -1;
    blendMode = mode;
    blendParam = param < 0 ? 0 : (param > 255 ? 255 : param);
    return 0;
}

int PutBox(int x1, int y1, int x2, int y2, unsigned int colour, int filled) {
    if (!kitSystem.started) return -1;
    if (x2 <= x1 || y2 <= y1) return 0;
    SDL_BlendMode mode;
    uint8_t alpha;
    KitBlendFor(false, &mode, &alpha);
    KitOwnRowsBack();
    SDL_Renderer* renderer = kitSystem.renderer;
    SDL_SetRenderDrawBlendMode(renderer, mode);
    SDL_SetRenderDrawColor(renderer, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF,
                           alpha);
    const SDL_Rect rect{x1, y1, x2 - x1, y2 - y1};
    const int result =
        filled != 0 ? SDL_RenderFillRect(renderer, &rect) : SDL_RenderDrawRect(renderer, &rect);
    return result == 0 ? 0 : -1;
}
