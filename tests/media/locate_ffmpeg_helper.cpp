// Prints the ffmpeg that the locator finds, or "(none)".
#include "media/ffmpeg_locator.h"

#include <iostream>

int main()
{
    auto const ffmpeg = vone::media::locate_ffmpeg();
    std::cout << (ffmpeg ? *ffmpeg : std::string("(none)"));
    return 0;
}
