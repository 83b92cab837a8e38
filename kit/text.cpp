// The kit's text room: the default font (found through fontconfig; faces it cannot name, the
// game's "ＭＳ 明朝" among them, become VL Gothic), drawing UTF-8 text anti-aliased in the
// asked colour, measuring it, and the fixed caches of rendered strings and of measured widths
// that keep a text drawn or measured every frame from going through the font engine every frame.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstring>

#include "kit/blit.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/kit_seam.h"

namespace {

// At the game's 10 pixels the Mincho faces fall apart (a solid "m", blotted kanji); this Gothic
// stays legible anti-aliased (docs/fonts/README.md).
constexpr const char* FALLBACK_FAMILY = "VL Gothic";
constexpr const char* FALLBACK_FILE = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
constexpr int DEFAULT_SIZE = 10;
constexpr int BOLD_WEIGHT = 7;  // weights run 0 to 9; from here on the face is drawn bold
constexpr int TEXT_CACHE_SIZE = 256;
constexpr int CACHED_TEXT_BYTES = 256;
constexpr int MEASURE_BYTES = 1024;
// Widths: a set-associative table, WIDTH_SETS sets of WIDTH_WAYS; longer texts are not kept.
constexpr int WIDTH_SETS = 64;
constexpr int WIDTH_WAYS = 4;
constexpr int WIDTH_KEY_BYTES = 120;

struct CachedText {
    SDL_Texture* texture;
    uint32_t hash;
    unsigned int colour;
    uint32_t lastUse;
    int w, h;
    char text[CACHED_TEXT_BYTES];
};

struct CachedWidth {
    uint32_t hash;
    uint32_t lastUse;  // 0: empty
    int size;
    int width;
    int length;
    char text[WIDTH_KEY_BYTES];
};

char faceName[256] = "";
int fontSize = DEFAULT_SIZE;
int fontWeight = 0;
TTF_Font* font = nullptr;
bool fontTried = false;  // the face as set was tried already (so a failure is not retried)

CachedText cache[TEXT_CACHE_SIZE];
uint32_t useClock = 0;
int renders = 0;

CachedWidth widths[WIDTH_SETS][WIDTH_WAYS];
uint32_t widthClock = 0;

uint32_t HashText(const char* text) {
    uint32_t hash = 2166136261u;
    for (const char* p = text; *p != '\0'; ++p) {
        hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
    }
    return hash;
}

uint32_t HashBytes(const char* bytes, size_t length) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<uint8_t>(bytes[i])) * 16777619u;
    return hash;
}

void ClearCache() {
    for (CachedText& entry : cache) {
        if (entry.texture != nullptr) SDL_DestroyTexture(entry.texture);
        entry = CachedText{};
    }
    for (auto& set : widths) {
        for (CachedWidth& entry : set) entry = CachedWidth{};
    }
    widthClock = 0;
}

// The width of `length` bytes of whole characters (NUL-terminated at text[length]): from the
// table when they were measured before at this size, else measured and kept.
int CachedTextWidth(const char* text, size_t length) {
    const bool keep = length <= sizeof(CachedWidth::text);
    const uint32_t hash = HashBytes(text, length);
    CachedWidth* set = widths[hash % WIDTH_SETS];
    CachedWidth* victim = &set[0];
    if (keep) {
        for (int way = 0; way < WIDTH_WAYS; ++way) {
            CachedWidth& entry = set[way];
            if (entry.lastUse != 0 && entry.hash == hash && entry.size == fontSize &&
                entry.length == static_cast<int>(length) &&
                std::memcmp(entry.text, text, length) == 0) {
                entry.lastUse = ++widthClock;
                return entry.width;
            }
            if (entry.lastUse < victim->lastUse) victim = &entry;
        }
    }
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, text, &w, &h) != 0) return 0;
    if (keep) {
        victim->hash = hash;
        victim->lastUse = ++widthClock;
        victim->size = fontSize;
        victim->width = w;
        victim->length = static_cast<int>(length);
        std::memcpy(victim->text, text, length);
    }
    return w;
}

// The file fontconfig picks for `family`; with `exact`, only when the match really is that
// family (fontconfig always answers something, often an unrelated face).
bool FindFontFile(const char* family, bool exact, char* out, size_t outSize) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    bool found = !exact;
    FcChar8* name = nullptr;
    for (int i = 0; exact && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) found = true;
    }
    FcChar8* file = nullptr;
    if (found && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        std::strlen(reinterpret_cast<const char*>(file)) < outSize) {
        std::strcpy(out, reinterpret_cast<const char*>(file));
    } else {
        found = false;
    }
    FcPatternDestroy(match);
    return found;
}

TTF_Font* OpenFace() {
    char path[1024];
    TTF_Font* opened = nullptr;
    if (faceName[0] != '\0' && FindFontFile(faceName, true, path, sizeof path)) {
        opened = TTF_OpenFont(path, fontSize);
    }
    if (opened == nullptr && FindFontFile(FALLBACK_FAMILY, true, path, sizeof path)) {
        opened = TTF_OpenFont(path, fontSize);
    }
    if (opened == nullptr) opened = TTF_OpenFont(FALLBACK_FILE, fontSize);
    if (opened == nullptr) {
        KitReport("cannot open a font", TTF_GetError());
        return nullptr;
    }
    // The face's own hinting; anti-aliasing draws what falls between the pixels.
    TTF_SetFontHinting(opened, TTF_HINTING_NORMAL);
    TTF_SetFontStyle(opened, fontWeight >= BOLD_WEIGHT ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
    return opened;
}

TTF_Font* CurrentFont() {
    if (font == nullptr && !fontTried) {
        fontTried = true;
        font = OpenFace();
    }
    return font;
}

// A font setting changed: the next text opens the face anew and nothing cached still fits.
void FontChanged() {
    if (font != nullptr) TTF_CloseFont(font);
    font = nullptr;
    fontTried = false;
    ClearCache();
}

// At 10 pixels the face's strokes mostly fall across two pixels, each half covered: drawn as
// they come the letters read grey and faint over the busy stages. Doubled (and capped), a
// stroke's pixels take the full colour and only the true edges stay soft.
void StrengthenCoverage(SDL_Surface* surface) {
    if (SDL_LockSurface(surface) != 0) return;
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            const uint32_t a = row[x] >> 24;
            row[x] = (row[x] & 0x00FFFFFFu) | ((a >= 128 ? 255u : 2 * a) << 24);
        }
    }
    SDL_UnlockSurface(surface);
}

SDL_Texture* RenderText(const char* text, unsigned int colour, int* w, int* h) {
    const SDL_Color fg{static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                       static_cast<Uint8>(colour), 255};
    ++renders;
    // Every pixel in the asked colour, its coverage in alpha: the blend state lays it over
    // whatever is below, and black outlines drawn first stay under the coloured text.
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text, fg);
    if (surface == nullptr) return nullptr;
    StrengthenCoverage(surface);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(kitSystem.renderer, surface);
    *w = surface->w;
    *h = surface->h;
    SDL_FreeSurface(surface);
    return texture;
}

int Blit(SDL_Texture* texture, int x, int y, int w, int h) {
    SDL_BlendMode mode;
    uint8_t alpha;
    KitBlendFor(true, &mode, &alpha);
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureAlphaMod(texture, alpha);
    const SDL_Rect dest{x, y, w, h};
    KitOwnRowsBack();
    return SDL_RenderCopy(kitSystem.renderer, texture, nullptr, &dest) == 0 ? 0 : -1;
}

int DrawString(int x, int y, const char* text, unsigned int colour) {
    const size_t length = std::strlen(text);
    int w = 0;
    int h = 0;
    if (length >= CACHED_TEXT_BYTES) {  // too long to keep: rendered for this draw only
        SDL_Texture* texture = RenderText(text, colour, &w, &h);
        if (texture == nullptr) return -1;
        const int result = Blit(texture, x, y, w, h);
        SDL_DestroyTexture(texture);
        return result;
    }
    const uint32_t hash = HashText(text);
    ++useClock;
    CachedText* victim = nullptr;  // an empty entry, else the one unused the longest
    for (CachedText& entry : cache) {
        if (entry.texture == nullptr) {
            if (victim == nullptr || victim->texture != nullptr) victim = &entry;
            continue;
        }
        if (entry.hash == hash && entry.colour == colour && std::strcmp(entry.text, text) == 0) {
            entry.lastUse = useClock;
            return Blit(entry.texture, x, y, entry.w, entry.h);
        }
        if (victim == nullptr || (victim->texture != nullptr && entry.lastUse < victim->lastUse)) {
            victim = &entry;
        }
    }
    CachedText* oldest = victim;
    SDL_Texture* texture = RenderText(text, colour, &w, &h);
    if (texture == nullptr) return -1;
    if (oldest->texture != nullptr) SDL_DestroyTexture(oldest->texture);
    *oldest = CachedText{texture, hash, colour, useClock, w, h, {}};
    std::memcpy(oldest->text, text, length + 1);
    return Blit(texture, x, y, w, h);
}

}  // namespace

bool KitTextStart() {
    if (TTF_Init() != 0) {
        KitReport("cannot start the font engine", TTF_GetError());
        return false;
    }
    return true;
}

void KitTextEnd() {
    FontChanged();
    faceName[0] = '\0';
    fontSize = DEFAULT_SIZE;
    fontWeight = 0;
    useClock = 0;
    if (TTF_WasInit() != 0) TTF_Quit();
    FcFini();  // fontconfig's own tables go too, so a shut-down kit holds nothing
}

int SetTextFace(const char* face, int /*charSet*/) {
    if (face == nullptr) face = "";
    if (std::strlen(face) >= sizeof faceName) return -1;
    std::strcpy(faceName, face);
    FontChanged();
    return 0;
}

int SetTextSize(int size) {
    if (size <= 0 || size > 256) return -1;
    fontSize = size;
    FontChanged();
    return 0;
}

int SetTextWeight(int weight) {
    fontWeight = weight;
    FontChanged();
    return 0;
}

int PutText(int x, int y, const char* text, unsigned int colour, unsigned int edgeColour) {
    if (!kitSystem.started || text == nullptr) return -1;
    if (text[0] == '\0') return 0;
    if (CurrentFont() == nullptr) return -1;
    if (edgeColour != 0) {
        static const int dx[4] = {-1, 1, 0, 0};
        static const int dy[4] = {0, 0, -1, 1};
        for (int k = 0; k < 4; ++k) DrawString(x + dx[k], y + dy[k], text, edgeColour);
    }
    return DrawString(x, y, text, colour);
}

int MeasureTextWidth(const char* text, int length, int /*unused*/) {
    if (!kitSystem.started || text == nullptr || length <= 0) return 0;
    if (CurrentFont() == nullptr) return 0;
    char buffer[MEASURE_BYTES];
    size_t n = 0;
    const size_t limit = static_cast<size_t>(length) < sizeof buffer - 1
                             ? static_cast<size_t>(length)
                             : sizeof buffer - 1;
    while (n < limit && text[n] != '\0') {
        buffer[n] = text[n];
        ++n;
    }
    // A length that ends inside a character measures the whole characters before it.
    size_t start = n;
    while (start > 0 && (static_cast<uint8_t>(buffer[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0) {
        const uint8_t lead = static_cast<uint8_t>(buffer[start - 1]);
        const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (n - (start - 1) < need) n = start - 1;
    }
    buffer[n] = '\0';
    if (n == 0) return 0;
    return CachedTextWidth(buffer, n);
}

int KitSeamTextRenders() {
    return renders;
}
