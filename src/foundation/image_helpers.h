#pragma once

// Loading, encoding and scaling of pictures. A null QImage stands for "no picture".

#include <QByteArray>
#include <QImage>
#include <QString>

namespace qv {

// The largest decoded picture the loaders accept, in megabytes (a 30,000 × 30,000 picture of
// 32 bits would need 3.4 GB). Larger or broken pictures load as null images.
constexpr int ImageAllocationLimitMB = 256;
// The most pixels a picture may have: 40 megapixels, more than any room plan, table style,
// icon strip or photo of a plan needs (a 7,300 x 5,480 photo has 40 million). The loaders read
// the size from the picture's header and refuse larger pictures before decoding them; the
// plan then shows its missing-image picture in their place.
constexpr qint64 MaxImagePixels = 40'000'000;
// Pictures of more than a megapixel need at least one byte of file per MaxPixelsPerFileByte
// pixels. Ours hold fewer than 40 pixels per byte and photos a few hundred at most; a
// 36-byte GIF that claims 16 megapixels would otherwise take seconds and hundreds of megabytes
// to decode into nothing.
constexpr qint64 FreeImagePixels = 1'000'000;
constexpr qint64 MaxPixelsPerFileByte = 1000;
// The largest picture file that is read (bytes).
constexpr qint64 MaxImageFileSize = 128ll * 1024 * 1024;

// Why a picture was not loaded.
enum class TImageRefusal : quint8 {
    None,          // it was loaded
    Unreadable,    // missing, not a regular file, or unreadable
    TooLarge,      // more bytes than MaxImageFileSize
    TooManyPixels, // more than MaxImagePixels
    TooDense,      // its header claims more pixels than its bytes can hold
    PartsBeyond,   // a part of it claims more bytes than it holds
    Undecodable,   // damaged, or of a format the program does not read
    OutOfMemory,   // the memory to decode it could not be had
};
// What keeps the picture from being shown, in the program's language ("more than 40 million
// pixels"); empty for None.
QString ImageRefusalText(TImageRefusal refusal);

// The picture decoded from its bytes with the limits of the file loaders: the bytes of a
// file, or of a picture kept elsewhere (an event database, a mail template). nameHint, a file
// name, gives the format when the content does not tell. The picture in the format it decodes
// to; a null image beyond the limits or when it cannot be decoded, with the reason in refusal
// when given. Never throws.
QImage LoadImageFromData(const QByteArray& data, const QString& nameHint,
                         TImageRefusal* refusal = nullptr);

// The picture file decoded into a new 32-bit image with alpha
// (Format_ARGB32_Premultiplied); a null image when the file is missing, not a regular file,
// beyond the limits above or cannot be decoded.
QImage LoadImageAsBitmap(const QString& fileName);

// The picture file decoded from an in-memory copy of it, in the format it decodes to; a null
// image as for LoadImageAsBitmap.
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
