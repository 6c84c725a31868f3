#pragma once

// Loading, encoding and scaling of pictures. A null QImage stands for "no picture".

#include <QByteArray>
#include <QImage>
#include <QString>

namespace qv {

// The picture file decoded into a new 32-bit image with alpha
// (Format_ARGB32_Premultiplied); a null image when the file is missing or cannot be decoded.
QImage LoadImageAsBitmap(const QString& fileName);

// The picture file decoded from an in-memory copy of it, in the format it decodes to; a null
// image when the file is missing or cannot be decoded.
QImage LoadImageFromFile(const QString& fileName);

// The picture encoded as JPEG of quality 90 over a white background; empty when the picture is
// null or encoding fails.
QByteArray ImageToJpegStream(const QImage& image);

// The picture encoded as 32-bit PNG, transparency kept; empty when the picture is null or
// encoding fails.
QByteArray ImageToPngStream(const QImage& image);

// Saves the picture as a JPEG file with the encoder's default quality; false when the picture is
// null or the file cannot be written (an existing file is then left as it was).
bool SaveBitmapAsJpeg(const QImage& image, const QString& fileName);

// A new picture of width × height holding the whole image scaled to it (the aspect ratio is not
// kept), on a transparent background; null when a size is not positive or image is null.
QImage ResizeImage(const QImage& image, int width, int height);

} // namespace qv
