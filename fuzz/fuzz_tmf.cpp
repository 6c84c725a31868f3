// Page descriptions: read, then every page (at most four) drawn through the recording driver
// and, at a small zoom, into a picture. Reading may stop with an error; nothing may crash,
// overflow or reserve memory the input does not back.

#include "fuzz_support.h"

#include "reports/tmf/tmf_recording_driver.h"
#include "reports/tmf/tmf_view.h"

#include <QImage>
#include <QPainter>

using namespace qv;

// Fontconfig keeps the patterns of the font lookups that text drawing makes for the life of
// the process; they are not this program's to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    TTmfView view;
    view.SetTmfData(text.split(u'\n'));
    view.GetPageOrientation();
    static QImage image(60, 80, QImage::Format_ARGB32_Premultiplied);
    for (int page = 0; page < std::min(view.GetPageCount(), 4); ++page) {
        TTmfRecordingDriver recorder;
        view.Renderer().setOutputDevice(&recorder);
        view.Renderer().renderPage(page);
        view.Renderer().setOutputDevice(nullptr);
        QPainter painter(&image);
        view.OutputPage(painter, page, 10);
    }
    return 0;
}
