/*
 * Loads table style pictures and custom pictures on first request, keeps them in memory and draws
 * them. A request to the manager goes through a case-folded name index: a known name gives the
 * stored entry, a new one is loaded and appended. Each style loads its whole set of pictures when
 * it is constructed, and a picture that can't be loaded stays as a null image, which the drawing
 * methods skip. The manager owns the styles, and the three seat-state globals only point into it,
 * so it must exist before they are used. Separate helpers convert a style name to and from a
 * fixed-size, length-prefixed UTF-8 field.
 */
#include "plan/table_styles.h"

#include "foundation/graphics_resources.h"
#include "foundation/image_attributes.h"
#include "foundation/image_helpers.h"
#include "foundation/paths.h"
#include "plan/value_names.h"

#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

bool IsValidSegmentType(TTableSegmentType segtype) {
    return int(segtype) < EnumCount<TTableSegmentType>; // the enumeration is unsigned
}

// Length of the longest prefix of utf8 (at most limit bytes) that does not end inside a
// character: an incomplete final character, cut here or before, is dropped.
int Utf8CutLength(const char* utf8, int size, int limit) {
    // Example: 23 ASCII bytes followed by a two-byte character make 25 bytes. With limit 24, n is
    // 24 and the last byte kept is a lead byte that needs 2 bytes but has 1, so the result is 23.
    const int n = std::min(size, limit);
    // Step back over continuation bytes to the start of the last character.
    int start = n;
    while (start > 0 && (static_cast<unsigned char>(utf8[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0) return n; // only continuation bytes: nothing to keep apart
    // The lead byte tells how long the character should be; anything below 0xC0 counts as a single
    // byte.
    const unsigned char lead = static_cast<unsigned char>(utf8[start - 1]);
    int need = 1;
    if (lead >= 0xF0)
        need = 4;
    else if (lead >= 0xE0)
        need = 3;
    else if (lead >= 0xC0)
        need = 2;
    // The last character starts at start - 1 and has n - start + 1 bytes.
    return (n - (start - 1) >= need) ? n : start - 1;
}

} // namespace

QString SegmentImageFileName(const QString& stylename, TTableSegmentType segtype) {
    return stylename + u'_' + SegmentTypeName(segtype) + QStringLiteral(".png");
}

bool IsSafeTableImageName(const QString& name) {
    if (name.isEmpty() || IsAbsolutePath(name)) return false;
    // Whole path parts are compared, so "a/../b" is refused while "a..b" passes.
    const QStringList parts = NormalizeSeparators(name).split(u'/');
    return !parts.contains(QStringLiteral(".."));
}

// ---- Style name field ----------------------------------------------------------------------

QByteArray StyleNameBytes(const QString& stylename) {
    const QByteArray utf8 = stylename.toUtf8();
    return utf8.left(Utf8CutLength(utf8.constData(), int(utf8.size()), StyleNameMaxBytes));
}

// The caller must provide all StyleNameFieldSize bytes. The cut name has at most 24 bytes, so it
// fits behind the length byte, but a full-length name leaves no terminating zero.
void StyleNameToField(const QString& stylename, char* field) {
    const QByteArray bytes = StyleNameBytes(stylename);
    std::memset(field, 0, StyleNameFieldSize);
    field[0] = static_cast<char>(bytes.size());
    std::memcpy(field + 1, bytes.constData(), size_t(bytes.size()));
}

QString StyleNameFromField(const char* field) {
    // Without the unsigned cast, a length byte above 127 could turn negative where char is signed
    // and slip under the upper limit.
    const int length = std::min(int(static_cast<unsigned char>(field[0])), StyleNameMaxBytes);
    const char* name = field + 1;
    return QString::fromUtf8(name, Utf8CutLength(name, length, length));
}

// ---- TSegmentImageList ---------------------------------------------------------------------

TSegmentImageList::TSegmentImageList(const QString& Astylename) : FStyleName(Astylename) {
    for (int t = 0; t < EnumCount<TTableSegmentType>; ++t)
        LoadImageSegment(static_cast<TTableSegmentType>(t), Astylename);
}

bool TSegmentImageList::LoadImageSegment(TTableSegmentType segtype, const QString& stylename) {
    if (!IsValidSegmentType(segtype)) return false;
    QImage& slot = FImages[segtype];
    // Clearing the slot first means that a refused name or a failed load leaves a null picture,
    // not the previous one.
    slot = QImage();
    if (IsSafeTableImageName(stylename))
        slot =
            LoadImageAsBitmap(GetImagePath(SegmentImageFileName(stylename, segtype), TablesFolder()));
    return !slot.isNull();
}

const QImage& TSegmentImageList::GetImage(TTableSegmentType segtype) const {
    // The result is a reference, so the invalid case needs an image that outlives the call.
    static const QImage none;
    return IsValidSegmentType(segtype) ? FImages[segtype] : none;
}

void TSegmentImageList::Draw(QPainter& g, TTableSegmentType segtype, int x, int y) const {
    const QImage& img = GetImage(segtype);
    if (!img.isNull()) g.drawImage(x, y, img);
}

void TSegmentImageList::DrawFaded(QPainter& g, TTableSegmentType segtype, int x, int y) const {
    const QImage& img = GetImage(segtype);
    if (img.isNull()) return;
    const QRectF source(img.rect());
    if (GPAlpha30Attributes) {
        DrawImageWithAttributes(g, source.translated(x, y), img, source, GPAlpha30Attributes);
    } else {
        // Before the shared resources exist (tools, tests): the same opacity by the painter.
        g.save();
        // Multiplying keeps an opacity the caller has already set: 0.5 becomes 0.15.
        g.setOpacity(g.opacity() * 0.3);
        g.drawImage(x, y, img);
        g.restore();
    }
}

// ---- TTableStyleManager --------------------------------------------------------------------

TTableStyleManager* TableStyleManager = nullptr;
TSegmentImageList* UnoccupiedSeatImages = nullptr;
TSegmentImageList* OccupiedSeatImages = nullptr;
TSegmentImageList* BlockedSeatImages = nullptr;

TTableStyleManager::TTableStyleManager() {
    UnoccupiedSeatImages = GetSegmentImages(QStringLiteral("unoccup"));
    OccupiedSeatImages = GetSegmentImages(QStringLiteral("occup"));
    BlockedSeatImages = GetSegmentImages(QStringLiteral("blocked"));
}

TTableStyleManager::~TTableStyleManager() {
    // This runs before the members are destroyed, so the lists can still be compared. Only
    // pointers into this manager's own styles are reset.
    for (TSegmentImageList** seat :
         {&UnoccupiedSeatImages, &OccupiedSeatImages, &BlockedSeatImages})
        for (const auto& entry : FTableStyles)
            if (*seat == entry.second.get()) *seat = nullptr;
}

// The returned pointer stays valid as more styles are added: the vector may move its unique_ptrs,
// but the lists themselves stay in place. The first spelling requested is the one used for the
// file names.
TSegmentImageList* TTableStyleManager::GetSegmentImages(const QString& stylename) {
    const QString key = KeyOf(stylename);
    const auto found = FStyleIndex.constFind(key);
    if (found != FStyleIndex.constEnd()) return FTableStyles[*found].second.get();
    auto list = std::make_unique<TSegmentImageList>(stylename);
    TSegmentImageList* result = list.get();
    // The size before appending is the position the new entry gets, so the index must be written
    // first.
    FStyleIndex.insert(key, int(FTableStyles.size()));
    FTableStyles.emplace_back(stylename, std::move(list));
    return result;
}

int TTableStyleManager::GetCustomImage(const QString& imagename) {
    const QString key = KeyOf(imagename);
    const auto found = FCustomIndex.constFind(key);
    if (found != FCustomIndex.constEnd()) return *found;
    QImage img;
    if (IsSafeTableImageName(imagename))
        img = LoadImageAsBitmap(GetImagePath(imagename, TablesFolder()));
    const int idx = int(FCustomImages.size());
    // A null picture is stored too, so a missing file is not looked up again at each request.
    // Entries are only appended, which keeps indexes already handed out valid.
    FCustomImages.append({imagename, img});
    FCustomIndex.insert(key, idx);
    return idx;
}

QImage TTableStyleManager::GetCustomImageByIndex(int idx) const {
    if (idx < 0 || idx >= FCustomImages.size()) return QImage();
    return FCustomImages[idx].second;
}

void TTableStyleManager::DrawCustomImage(QPainter& g, int imgidx, int x, int y) const {
    const QImage img = GetCustomImageByIndex(imgidx);
    if (!img.isNull()) g.drawImage(x, y, img);
}

void TTableStyleManager::DrawCustomImage(QPainter& g, int imgidx, int x, int y, int w,
                                         int h) const {
    const QImage img = GetCustomImageByIndex(imgidx);
    // The picture is stretched to fill the target, so its proportions change when w and h differ
    // from them.
    if (!img.isNull()) g.drawImage(QRectF(x, y, w, h), img, QRectF(img.rect()));
}

void CreateTableStyleManager() {
    if (!TableStyleManager) TableStyleManager = new TTableStyleManager();
}

// Style pointers obtained from GetSegmentImages, such as those kept in table cells, dangle after
// this call.
void FreeTableStyleManager() {
    delete TableStyleManager;
    TableStyleManager = nullptr;
}

} // namespace qv
