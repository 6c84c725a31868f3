#include "foundation/image_helpers.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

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
    if (fileName.isEmpty() || !QFile::exists(fileName)) return QImage();
    QImageReader reader(fileName);
    QImage image = reader.read();
    if (image.isNull()) return QImage();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage LoadImageFromFile(const QString& fileName) {
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) return QImage();
    const QByteArray data = file.readAll();
    return QImage::fromData(data);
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
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&file, "jpeg");
    if (!writer.write(OnWhite(image))) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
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
