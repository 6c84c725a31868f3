#pragma once

// Table styles: a style is a named set of pictures, one per table segment type, loaded from the
// images folder "tables" (file name: style name, "_", segment type name, ".png"). The
// process-wide TableStyleManager keeps every style in use and the named custom cell pictures,
// and makes the three seat-state styles that seats and tables draw with. Main thread only.

#include "plan/plan_types.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace qv {

// The folder below the images folder that holds the table pictures ("tables").
inline QString TablesFolder() {
    return QStringLiteral("tables");
}

// The folder below the images folder that holds the pictures of custom cells ("objects").
inline QString ObjectsFolder() {
    return QStringLiteral("objects");
}

// The style picture file of a segment type: style name, "_", the type's name of the value-name
// table (SegmentTypeName), ".png".
QString SegmentImageFileName(const QString& stylename, TTableSegmentType segtype);

// Whether a style or custom picture name may be looked up below the "tables" folder: not
// absolute and without a ".." part, so that names read from files stay inside the folder.
bool IsSafeTableImageName(const QString& name);

// ---- Style name in the creation record ------------------------------------------------------

// The style name field of the creation record: one length byte, then at most 24 bytes of the
// name as UTF-8, the rest 0.
inline constexpr int StyleNameFieldSize = 25;
inline constexpr int StyleNameMaxBytes = StyleNameFieldSize - 1;

// The name as UTF-8 cut to at most 24 bytes at a character boundary (never inside a
// multi-byte character).
QByteArray StyleNameBytes(const QString& stylename);
// Fills the 25-byte field: the length byte, the cut UTF-8 name, zeros after it.
void StyleNameToField(const QString& stylename, char* field);
// The name stored in a 25-byte field, decoded as UTF-8. A length byte above 24 counts as 24;
// an incomplete character at the end (a name cut inside a character by older versions) is
// dropped.
QString StyleNameFromField(const char* field);

// ---- TSegmentImageList ---------------------------------------------------------------------

// The pictures of one style, indexed by segment type; a null picture where the style has none.
class TSegmentImageList {
public:
    // Loads the pictures of all segment types in type order.
    explicit TSegmentImageList(const QString& Astylename);
    TSegmentImageList(const TSegmentImageList&) = delete;
    TSegmentImageList& operator=(const TSegmentImageList&) = delete;

    const QString& stylename() const { return FStyleName; }

    // Loads the style picture of segtype as a 32-bit ARGB bitmap (null when the file is
    // missing) into its slot; true when a picture was loaded.
    bool LoadImageSegment(TTableSegmentType segtype, const QString& stylename);

    // The picture of segtype; a null image when the style has none or segtype is no type.
    const QImage& GetImage(TTableSegmentType segtype) const;
    bool HasImage(TTableSegmentType segtype) const { return !GetImage(segtype).isNull(); }

    // Draws the picture of segtype at (x, y) at its own size; nothing when there is none.
    void Draw(QPainter& g, TTableSegmentType segtype, int x, int y) const;
    // The same at 30 % opacity (GPAlpha30Attributes).
    void DrawFaded(QPainter& g, TTableSegmentType segtype, int x, int y) const;

private:
    QString FStyleName;
    std::array<QImage, EnumCount<TTableSegmentType>> FImages;
};

// ---- TTableStyleManager --------------------------------------------------------------------

class TTableStyleManager {
public:
    // Makes the seat-state styles "unoccup", "occup" and "blocked" and points
    // UnoccupiedSeatImages, OccupiedSeatImages and BlockedSeatImages at them.
    TTableStyleManager();
    // Frees every style and custom picture; the seat-state pointers become null.
    ~TTableStyleManager();
    TTableStyleManager(const TTableStyleManager&) = delete;
    TTableStyleManager& operator=(const TTableStyleManager&) = delete;

    // The style of that name (letter case ignored), loaded and registered on first request.
    // Never null; the manager keeps it until it is destroyed.
    TSegmentImageList* GetSegmentImages(const QString& stylename);

    // The index of the named custom picture (letter case ignored); the first request loads the
    // file from the "tables" folder and appends it, a null picture when it is missing.
    int GetCustomImage(const QString& imagename);
    // The stored picture; null for an index outside the list or a missing file.
    QImage GetCustomImageByIndex(int idx) const;
    // Draws that picture at (x, y) at its own size, or scaled into (x, y, w, h); nothing for a
    // bad index or a missing picture.
    void DrawCustomImage(QPainter& g, int imgidx, int x, int y) const;
    void DrawCustomImage(QPainter& g, int imgidx, int x, int y, int w, int h) const;

    int StyleCount() const { return int(FTableStyles.size()); }
    int CustomImageCount() const { return int(FCustomImages.size()); }

private:
    static QString KeyOf(const QString& name) { return name.toCaseFolded(); }

    // Style names in order of first request, with their lists; FStyleIndex maps the
    // case-folded name to the position.
    std::vector<std::pair<QString, std::unique_ptr<TSegmentImageList>>> FTableStyles;
    QHash<QString, int> FStyleIndex;
    // Custom picture names and pictures in order of first request.
    QList<std::pair<QString, QImage>> FCustomImages;
    QHash<QString, int> FCustomIndex;
};

// The process-wide manager; null until CreateTableStyleManager.
extern TTableStyleManager* TableStyleManager;
// The seat-state styles of the manager; null while there is none.
extern TSegmentImageList* UnoccupiedSeatImages;
extern TSegmentImageList* OccupiedSeatImages;
extern TSegmentImageList* BlockedSeatImages;

// Creates TableStyleManager when there is none (the plan-object start-up, after the table
// factory); FreeTableStyleManager destroys it.
void CreateTableStyleManager();
void FreeTableStyleManager();

} // namespace qv
