// Pictures as the plan and the icon lists load them.

#include "foundation/image_helpers.h"
#include "fuzz_support.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    // The first byte picks the extension, the hint for pictures whose content does not tell.
    static const char* const suffixes[] = {".png", ".bmp", ".jpg", ".gif", ".ico", ".xpm", ".svg"};
    const QString suffix = QLatin1String(suffixes[size ? data[0] % std::size(suffixes) : 0]);
    const QString path = fuzz::ScratchFile(bytes, suffix);
    const QImage image = LoadImageAsBitmap(path);
    if (!image.isNull()) ResizeImage(image, 16, 16);
    LoadImageFromFile(path);
    return 0;
}
