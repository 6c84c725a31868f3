#include "foundation/image_helpers.h"

#include "foundation/checked_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <cstring>
#include <new>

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

constexpr char PngSignature[] = "\x89PNG\r\n\x1a\n";

// Whether every chunk of the PNG in data[from, from + size) lies within it. libpng allocates
// what a chunk's length field claims before it finds the data missing: 1.9 GB and seconds for
// a 300-byte file whose text chunk says so. A cut-off chunk header at the end claims nothing
// and is left to the decoder.
bool PngChunksFit(const QByteArray& data, qsizetype from, qsizetype size) {
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData()) + from;
    qsizetype at = 8; // the signature
    while (size - at >= 8) {
        const quint32 length = qFromBigEndian<quint32>(bytes + at);
        // The length, the type and the CRC around the chunk's data; no chunk may exceed 2^31 - 1.
        if (length > 0x7FFFFFFFu || qint64(length) + 12 > qint64(size - at)) return false;
        const bool last = std::memcmp(bytes + at + 4, "IEND", 4) == 0;
        at += 12 + qsizetype(length);
        if (last) break;
    }
    return true;
}

bool IsPngAt(const QByteArray& data, qsizetype from, qsizetype size) {
    return size >= 8 && std::memcmp(data.constData() + from, PngSignature, 8) == 0;
}

// Whether the parts of a picture lie within its bytes: the chunks of a PNG, and the entries of
// an icon (whose pictures may be PNGs of their own) with their PNG chunks. Other formats the
// program reads allocate no more than their pixels (checked from the header) or than a
// length field of two bytes can claim.
bool PartsFit(const QByteArray& data, const QByteArray& format) {
    if (format == "png") return !IsPngAt(data, 0, data.size()) || PngChunksFit(data, 0, data.size());
    if (format != "ico" && format != "cur") return true;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    if (data.size() < 6) return true;
    const qsizetype count = qFromLittleEndian<quint16>(bytes + 4);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 16 * i;
        if (entry + 16 > data.size()) return false;
        const qint64 length = qFromLittleEndian<quint32>(bytes + entry + 8);
        const qint64 offset = qFromLittleEndian<quint32>(bytes + entry + 12);
        if (offset + length > data.size()) return false;
        if (IsPngAt(data, qsizetype(offset), qsizetype(length)) &&
            !PngChunksFit(data, qsizetype(offset), qsizetype(length)))
            return false;
    }
    return true;
}

QImage Refused(TImageRefusal why, TImageRefusal* refusal) {
    if (refusal) *refusal = why;
    return QImage();
}

QString ImageText(const char* key, const char* english) {
    return LocalizeString(QStringLiteral("PROMPT_TEXTS"), QLatin1String(key), QLatin1String(english));
}

// Decodes the file's bytes within the limits: a file that is not a regular file or is too
// large, a picture whose header claims more pixels than MaxImagePixels or far more than its
// bytes can hold (MaxPixelsPerFileByte), one whose decoded size would pass the allocation
// limit, or broken data give a null image instead of exhausting memory.
QImage ReadLimited(const QString& fileName) {
    QByteArray data;
    QString error;
    try {
        if (ReadRegularFile(fileName, MaxImageFileSize, data, error) != TFileReadResult::Read)
            return QImage();
    } catch (const std::bad_alloc&) {
        return QImage();
    }
    return LoadImageFromData(data, fileName);
}

// Whether an image of the size could be had now, in the format the decoder names or else in
// 32 bits a pixel (the most any of them decodes to).
bool CanHoldImage(const QSize& size, QImage::Format format) {
    const QImage probe(size, format == QImage::Format_Invalid ? QImage::Format_ARGB32 : format);
    return !probe.isNull();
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

QString ImageRefusalText(TImageRefusal refusal) {
    switch (refusal) {
    case TImageRefusal::None:
        return QString();
    case TImageRefusal::Unreadable:
        return ImageText("PICTURE_UNREADABLE", "the file cannot be read");
    case TImageRefusal::TooLarge:
        return FormatText(ImageText("PICTURE_TOO_LARGE", "larger than %s MB"),
                          {QString::number(MaxImageFileSize / (1024 * 1024))});
    case TImageRefusal::TooManyPixels:
        return FormatText(ImageText("PICTURE_TOO_MANY_PIXELS", "more than %s million pixels"),
                          {QString::number(MaxImagePixels / 1'000'000)});
    case TImageRefusal::TooDense:
        return ImageText("PICTURE_TOO_DENSE", "more pixels claimed than its data can hold");
    case TImageRefusal::PartsBeyond:
        return ImageText("PICTURE_PARTS_BEYOND", "parts that claim more bytes than the picture holds");
    case TImageRefusal::Undecodable:
        return ImageText("PICTURE_UNDECODABLE", "damaged, or not a picture this program reads");
    case TImageRefusal::OutOfMemory:
        return ImageText("PICTURE_NO_MEMORY", "not enough memory to decode it");
    }
    return QString();
}

QImage LoadImageFromData(const QByteArray& data, const QString& nameHint, TImageRefusal* refusal) {
    if (refusal) *refusal = TImageRefusal::None;
    if (data.size() > MaxImageFileSize) return Refused(TImageRefusal::TooLarge, refusal);
    try {
        QByteArray bytes = data; // shared, not copied: the buffer only reads
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The content decides the format; the extension only when the content does not tell.
        QImageReader reader(&buffer);
        if (!reader.canRead()) reader.setFormat(QFileInfo(nameHint).suffix().toLower().toLatin1());
        if (!PartsFit(bytes, reader.format())) return Refused(TImageRefusal::PartsBeyond, refusal);
        reader.setAllocationLimit(ImageAllocationLimitMB);
        const QSize size = reader.size(); // from the header, before anything is decoded
        const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
        if (pixels > MaxImagePixels) return Refused(TImageRefusal::TooManyPixels, refusal);
        if (pixels > FreeImagePixels && pixels > MaxPixelsPerFileByte * bytes.size())
            return Refused(TImageRefusal::TooDense, refusal);
        QImage image = reader.read();
        if (image.isNull()) {
            // The decoder says no more than that it failed. A picture whose header reads, but
            // whose pixels cannot be had as one image of its size now, lacks the memory, not
            // soundness: it may show once memory is free again.
            if (size.isValid() && !CanHoldImage(size, reader.imageFormat()))
                return Refused(TImageRefusal::OutOfMemory, refusal);
            return Refused(TImageRefusal::Undecodable, refusal);
        }
        return image;
    } catch (const std::bad_alloc&) {
        return Refused(TImageRefusal::OutOfMemory, refusal);
    }
}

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
