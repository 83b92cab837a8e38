// The full-screen pictures: the three stage backgrounds, the help picture, the retry, game-over
// and stage-clear pictures and the five-picture ending strip.
#pragma once

#include "tools/image.h"

Image MakeForestBackground(bool red);
Image MakeCaveBackground();
Image MakeHelpPicture(const Image& sheet);
Image MakeRetryPicture(const Image& sheet);
Image MakeGameOverPicture(const Image& sheet);
Image MakeClearPicture(const Image& sheet);
Image MakeEndingStrip(const Image& sheet);
