// The data generator: writes the game's data set (pictures, sprite sheet, music, sound effects
// and the effect list) into dats/ and snds/ of a folder. The screen configuration is the
// player's and is not written here (the build copies tools/data/zscrcnf.txt when it is missing).
// Usage: make_data OUTPUT_FOLDER SOURCE_FOLDER. The output is the same bytes on every run.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/effects.h"
#include "tools/image.h"
#include "tools/music.h"
#include "tools/pictures.h"
#include "tools/sprites.h"
#include "tools/text_render.h"

namespace {

// Effects peak at half of full scale; the music peaks at 0.8 and is denser, so it stays the
// louder of the two.
constexpr double EFFECT_PEAK = 0.5;

bool MakeFolder(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool Write(bool ok, const std::string& path) {
    if (!ok) std::fprintf(stderr, "make_data: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_data OUTPUT_FOLDER SOURCE_FOLDER\n");
        return 2;
    }
    const std::string out = argv[1], source = argv[2];
    const std::string dats = out + "/dats", snds = out + "/snds";
    if (!MakeFolder(out) || !MakeFolder(dats) || !MakeFolder(snds)) {
        std::fprintf(stderr, "make_data: cannot create the folders under %s\n", out.c_str());
        return 1;
    }
    if (!OpenTextFont()) return 1;

    Image sheet;
    if (!MakeSpriteSheet(source + "/sprites.txt", sheet)) return 1;
    bool ok = Write(WriteBmp(dats + "/bmp.bmp", sheet), dats + "/bmp.bmp");
    ok = ok && Write(WritePng(dats + "/moriback.png", MakeForestBackground(false)), "moriback.png");
    ok = ok && Write(WritePng(dats + "/mori_cave.png", MakeCaveBackground()), "mori_cave.png");
    ok = ok && Write(WritePng(dats + "/mori_red.png", MakeForestBackground(true)), "mori_red.png");
    ok = ok && Write(WriteBmp(dats + "/title.bmp", MakeHelpPicture(sheet)), "title.bmp");
    ok = ok && Write(WriteBmp(dats + "/gameyod.bmp", MakeRetryPicture(sheet)), "gameyod.bmp");
    ok = ok && Write(WriteBmp(dats + "/gameover.bmp", MakeGameOverPicture(sheet)), "gameover.bmp");
    ok = ok && Write(WriteBmp(dats + "/gameclea.bmp", MakeClearPicture(sheet)), "gameclea.bmp");
    ok = ok && Write(WriteBmp(dats + "/bmpresipi.bmp", MakeEndingStrip(sheet)), "bmpresipi.bmp");
    ok = ok && Write(WritePng(dats + "/bmpaa.png", MakeGlowImage()), "bmpaa.png");
    CloseTextFont();
    if (!ok) return 1;

    std::vector<RenderedTrack> tracks;
    if (!MakeMusic(source + "/music.txt", snds, tracks)) return 1;
    // No effect may be louder than the quietest track: its loudest moment is held at or under
    // the track's average loudness.
    double quietest = 1.0;
    for (const RenderedTrack& t : tracks) quietest = std::min(quietest, t.rms);
    if (!MakeSoundEffects(source + "/effects.txt", snds, EFFECT_PEAK, quietest)) return 1;
    return 0;
}
