#include "foundation/image_helpers.h"

#include "foundation/checked_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace qv {

namespace {

constexpr int JpegStreamQuality = 90;

QByteArray Encode(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) return QByteArray();
    return bytes;
}

// Decodes the file's bytes within the limits: a file that is not a regular file or is too
// large, a picture whose header claims more pixels than MaxImagePixels or far more than its
// bytes can hold (MaxPixelsPerFileByte), one whose decoded
// size would pass the allocation limit, or broken data give a null image instead of
// exhausting memory.
QImage ReadLimited(const QString& fileName) {
    QByteArray data;
    QString error;
    if (ReadRegularFile(fileName, MaxImageFileSize, data, error) != TFileReadResult::Read)
        return QImage();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The content decides the format; the extension only when the content does not tell.
    QImageReader reader(&buffer);
    if (!reader.canRead()) reader.setFormat(QFileInfo(fileName).suffix().toLower().toLatin1());
    reader.setAllocationLimit(ImageAllocationLimitMB);
    const QSize size = reader.size(); // from the header, before anything is decoded
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
    if (pixels > MaxImagePixels) return QImage();
    if (pixels > FreeImagePixels && pixels > MaxPixelsPerFileByte * data.size()) return QImage();
    return reader.read();
}

QImage OnWhite(const QImage& image) {
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(0, 0, image);
    p.end();
    return flat;
}

} // namespace

QImage LoadImageAsBitmap(const QString& fileName) {
    const QImage image = ReadLimited(fileName);
    if (image.isNull()) return QImage();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage LoadImageFromFile(const QString& fileName) {
    return ReadLimited(fileName);
}

QByteArray ImageToJpegStream(const QImage& image) {
    if (image.isNull()) return QByteArray();
    return Encode(OnWhite(image), "jpeg", JpegStreamQuality);
}

QByteArray ImageToPngStream(const QImage& image) {
    if (image.isNull()) return QByteArray();
    return Encode(image.convertToFormat(QImage::Format_ARGB32), "png", -1);
}

bool SaveBitmapAsJpeg(const QImage& image, const QString& fileName) {
    if (image.isNull()) return false;
    TCheckedSaveFile file(fileName);
    if (!file.Open()) return false;
    QImageWriter writer(&file.Device(), "jpeg");
    if (!writer.write(OnWhite(image))) {
        file.Cancel();
        return false;
    }
    return file.Commit();
}

QImage ResizeImage(const QImage& image, int width, int height) {
    if (image.isNull() || width <= 0 || height <= 0) return QImage();
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, width, height), image, QRectF(image.rect()));
    p.end();
    return result;
}

} // namespace qv
