/*
 * Turns picture files or pictures in memory into entries of a TNamedImageList. The list is asked
 * for the name first, so a known name costs no file access or scaling, and a null picture gives -1
 * before the list is touched. GetImagePath may return a path that names nothing, so the file is
 * tested before it is read.
 */
#include "foundation/named_image_loading.h"

#include "foundation/image_helpers.h"
#include "foundation/named_image_list.h"
#include "foundation/paths.h"

#include <QFileInfo>
#include <QPainter>

namespace qv {

namespace {

// The picture of the file found through the image lookup; null when there is none.
QImage LoadLookedUpImage(const QString& filename, const QString& subfolder) {
    if (filename.isEmpty()) return QImage();
    const QString path = GetImagePath(filename, subfolder);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return QImage();
    return LoadImageFromFile(path);
}

} // namespace

int AddScaledImage(TNamedImageList& list, const QString& name, const QImage& image) {
    const int existing = list.GetIndexByName(name);
    if (existing >= 0) return existing;
    if (image.isNull()) return -1;
    QImage cell(list.Width(), list.Height(), QImage::Format_ARGB32_Premultiplied);
    cell.fill(image.hasAlphaChannel() ? QColor(255, 255, 255, 0) : QColor(Qt::white));
    {
        // The inner block ends the painter before cell is handed to the list.
        QPainter p(&cell);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(cell.rect(), image);
    }
    return list.AddImage(name, cell);
}

int LoadNamedImage(TNamedImageList& list, const QString& filename, const QString& subfolder) {
    return LoadNamedImageAlt(list, filename, QString(), subfolder);
}

int LoadNamedImageAlt(TNamedImageList& list, const QString& filename, const QString& altfilename,
                      const QString& subfolder) {
    const int existing = list.GetIndexByName(filename);
    if (existing >= 0) return existing;
    QImage image = LoadLookedUpImage(filename, subfolder);
    // Taken whenever the first lookup gave a null image; the empty name passed by LoadNamedImage
    // gives null again.
    if (image.isNull()) image = LoadLookedUpImage(altfilename, subfolder);
    if (image.isNull()) return -1;
    return list.AddImage(filename, image);
}

} // namespace qv
