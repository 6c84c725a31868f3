/*
 * Keeps pictures of one fixed size in a list, with a separate table from lower-case names to
 * positions. Names can be changed or dropped without moving a picture, so an index stays good
 * until Clear. Pixmap, Icon and Draw all fetch through Image, whose null result for a bad index
 * makes them return or draw nothing. Greyed pictures come about in two ways: computed on each use
 * by DisabledLook, or kept in a second list that CreateDisabledImages extends on demand. The
 * combined list draws a base picture with one overlay picture centred on it.
 */
#include "foundation/named_image_list.h"

#include <QPainter>

#include <algorithm>

namespace qv {

namespace {

// The key colour under the pictures of the greyed copy, and its grey.
constexpr QRgb kDisabledKey = qRgb(0x7D, 0x16, 0x00);
// Must match the grey formula in CreateDisabledImages: the key's channels 125, 22 and 0 average
// 49, half of that is 24, and 24 + 96 = 120, which is 0x78. If the key or the formula changes,
// this value has to follow, or the background stays visible.
constexpr QRgb kDisabledKeyGrey = qRgb(0x78, 0x78, 0x78);

// A picture drawn greyed: every channel 0.4 (R + G + B) of the source, alpha halved.
QImage DisabledLook(const QImage& source) {
    // The loop reads each pixel as a plain QRgb, which needs 32 bits and colours not multiplied by
    // alpha. Writing to img leaves source as it was.
    QImage img = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = line[x];
            // The sum can pass the channel range: white gives 0.4 * 765 = 306 and is capped at
            // 255, while (200, 100, 50) gives 140.
            const int v = std::min(255, int(0.4 * (qRed(p) + qGreen(p) + qBlue(p)) + 0.5));
            line[x] = qRgba(v, v, v, qAlpha(p) / 2);
        }
    }
    return img;
}

// The picture with every pixel of maskcolor (alpha included) fully transparent.
QImage MaskedCopy(QImage img, QRgb maskcolor) {
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] == maskcolor) line[x] = 0;
    }
    return img;
}

} // namespace

TNamedImageList::TNamedImageList(int width, int height) : FWidth(width), FHeight(height) {}

TNamedImageList::~TNamedImageList() = default;

// A name already known, in whatever letter case, returns its old index and the new picture is
// ignored. To replace a picture under its name, remove the name first; the new one then gets a new
// index.
int TNamedImageList::AddImage(const QString& name, const QImage& img) {
    const int existing = GetIndexByName(name);
    if (existing >= 0) return existing;
    QImage scaled = img.convertToFormat(QImage::Format_ARGB32);
    // A null picture still takes a slot, filled with transparency, so the caller gets a usable
    // index.
    if (scaled.isNull()) {
        scaled = QImage(FWidth, FHeight, QImage::Format_ARGB32);
        scaled.fill(Qt::transparent);
    } else if (scaled.size() != QSize(FWidth, FHeight)) {
        scaled = scaled.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    FImages.append(scaled);
    FImageNames.insert(name.toLower(), FImages.size() - 1);
    return FImages.size() - 1;
}

QPixmap TNamedImageList::Pixmap(int index) const {
    const QImage img = Image(index);
    return img.isNull() ? QPixmap() : QPixmap::fromImage(img);
}

QIcon TNamedImageList::Icon(int index) const {
    const QImage img = Image(index);
    if (img.isNull()) return QIcon();
    const QPixmap picture = QPixmap::fromImage(img);
    QIcon icon(picture);
    // A selected entry shows its picture as it is drawn (the selection marks its text): the
    // tint the style would lay over it turns a light picture, such as a face, grey.
    icon.addPixmap(picture, QIcon::Selected);
    // With a picture of its own for the disabled state, the icon does not leave the greying to the
    // style.
    icon.addPixmap(QPixmap::fromImage(DisabledLook(img)), QIcon::Disabled);
    return icon;
}

void TNamedImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const {
    const QImage img = Image(index);
    if (img.isNull()) return;
    painter.drawImage(QRect(x, y, FWidth, FHeight), enabled ? img : DisabledLook(img));
}

// Extends the greyed list by the pictures added since the last call, so both lists share the same
// indexes. The copies are stored without names, so they are found by index only. The returned
// reference is good until Clear or the end of this list.
const TNamedImageList& TNamedImageList::CreateDisabledImages() {
    if (!FDisabledImageList)
        FDisabledImageList = std::make_unique<TNamedImageList>(FWidth, FHeight);
    TNamedImageList& copy = *FDisabledImageList;
    while (copy.Count() < Count()) {
        QImage img(FWidth, FHeight, QImage::Format_ARGB32);
        img.fill(kDisabledKey);
        {
            // The inner block ends the painter before the pixels are changed directly. Where the
            // picture is transparent the key colour stays, and half-transparent pixels blend with
            // it.
            QPainter p(&img);
            p.drawImage(0, 0, FImages.at(copy.Count()));
        }
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = line[x];
                // The result lies between 96 for black and 223 for white, a flat, low-contrast
                // grey.
                const int v = ((qRed(p) + qGreen(p) + qBlue(p)) / 3) / 2 + 96;
                line[x] = qRgb(v, v, v);
            }
        }
        copy.FImages.append(MaskedCopy(img, kDisabledKeyGrey));
    }
    return copy;
}

int TNamedImageList::AddImage(const QString& name, const QImage& bmp, QRgb maskcolor) {
    const int existing = GetIndexByName(name);
    if (existing >= 0) return existing;
    // Masked at the picture's own size, so that scaling cannot blur the mask colour.
    return AddImage(name, MaskedCopy(bmp.convertToFormat(QImage::Format_ARGB32), maskcolor));
}

int TNamedImageList::GetIndexByName(const QString& name) const {
    return FImageNames.value(name.toLower(), -1);
}

QImage TNamedImageList::Image(int index) const {
    return index >= 0 && index < FImages.size() ? FImages.at(index) : QImage();
}

// The index is read before the erase, which invalidates the iterator. Erasing before inserting
// also lets a rename that changes only letter case keep its entry. If newname was already in use
// it now leads to this picture, and the other one can be reached by index only.
void TNamedImageList::RenameImage(const QString& oldname, const QString& newname) {
    const auto it = FImageNames.constFind(oldname.toLower());
    if (it == FImageNames.constEnd()) return;
    const int index = it.value();
    FImageNames.erase(it);
    FImageNames.insert(newname.toLower(), index);
}

// Only the name goes: the picture keeps its slot, since taking it out would shift every later
// index.
void TNamedImageList::RemoveImage(const QString& name) {
    FImageNames.remove(name.toLower());
}

void TNamedImageList::Clear() {
    FImages.clear();
    FImageNames.clear();
    // The greyed copies have to go too: CreateDisabledImages compares only counts and would
    // otherwise serve old copies for new pictures.
    FDisabledImageList.reset();
}

// Position 0 stands for the base alone and position n for overlay picture n - 1. The enabled flag
// reaches just the overlay; the base looks the same either way. An overlay 16 wide in a list 32
// wide starts 8 to the right of x.
void TCombinedImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const {
    if (!FBaseImage.isNull()) {
        painter.fillRect(QRect(x, y, 26, 26), Qt::black);
        painter.drawImage(x, y, FBaseImage);
    }
    if (FOverlayImages)
        FOverlayImages->Draw(painter, x + (FWidth - FOverlayImages->Width()) / 2,
                             y + (FHeight - FOverlayImages->Height()) / 2, index - 1, enabled);
}

QImage TCombinedImageList::Image(int index, bool enabled) const {
    QImage img(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and Draw need not cover them all.
    img.fill(Qt::transparent);
    QPainter p(&img);
    Draw(p, 0, 0, index, enabled);
    return img;
}

} // namespace qv
