/*
 * Holds the catalogue of plan objects a user can pick from, together with its thumbnails.
 * CreateTableLibrary reads a system file and then a user file; each is parsed below a temporary
 * group, where templates are built by the table factory and stored objects by their registered
 * handlers, and AddObject then moves the results into FObjectList, which owns them. An edit
 * changes the list in memory first, StoreChange writes the user file or undoes the edit, and only
 * after a successful write do thumbnails and registered views follow. Thumbnail lists are built
 * per category on first request and patched by entry name afterwards. The table factory must be
 * running before a library file is read.
 */
#include "plan/table_library.h"

#include "plan/plan_elements.h"

#include "foundation/checked_file.h"
#include "foundation/comma_text.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/lang_ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/text_escape.h"
#include "plan/dance_floor.h"
#include "plan/designer_objects.h"
#include "plan/free_graphics_xml.h"
#include "plan/image_object.h"
#include "plan/object_group.h"
#include "plan/plan_services.h"
#include "plan/plan_xml.h"
#include "plan/table.h"
#include "plan/table_factory.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QXmlStreamReader>

namespace qv {

// Null before CreateTableLibrary and again after FreeTableLibrary.
TTableLibrary* TableLibrary = nullptr;

namespace {

// The escape of a single backslash followed by "s" has no meaning in hints; it reads as a blank.
constexpr QChar kLibraryHintSChar = u' ';

// The category that lists every entry.
const QString kAllCategory = QStringLiteral("ALL");

// The categories of an entry's category text, blank items dropped.
QStringList EntryCategories(const QString& categorytext) {
    QStringList result;
    for (const QString& c : CommaTextToList(categorytext))
        if (!c.trimmed().isEmpty()) result.append(c);
    return result;
}

// The attributes of an entry element that the library keeps beside the object.
struct TEntryTexts {
    // Becomes the name of the entry. It comes from the "id" attribute for templates and
    // "tb-segment" elements and from "name" for the other stored objects.
    QString Id;
    QString Description;
    QString Category;
};

QString LibAttr(const QXmlStreamAttributes& a, const char* name) {
    return XmlAttribute(a, QLatin1StringView(name));
}

qint32 LibIntAttr(const QXmlStreamAttributes& a, const char* name, qint32 def) {
    return ReadXmlInt(a, name, def);
}

bool LibBoolAttr(const QXmlStreamAttributes& a, const char* name) {
    return StrToBoolDefault(LibAttr(a, name), false);
}

// A template without "segment-type" takes the style the table and floor readers give a stored
// object without one: read back after a save, it then stays as it was.
QString TemplateStyle(const QString& element, const QXmlStreamAttributes& a, qint32& defaulted) {
    // The presence of the attribute decides, not its content, so a "segment-type" that is there
    // but empty is passed on as it stands.
    if (HasXmlAttribute(a, QLatin1StringView("segment-type"))) return LibAttr(a, "segment-type");
    // A picture has no cell style to fall back on, so it is not counted in defaulted, which
    // ReadTablesXML logs once per file.
    if (element == QLatin1String("graphics")) return QString();
    ++defaulted;
    return element == QLatin1String("dancefloor") ? QStringLiteral("rcdfloor")
                                                 : QStringLiteral("rctable2");
}

// A template entry built through the table factory from the element's attributes.
std::unique_ptr<TQV_Object> BuildTemplate(const QString& element, const QXmlStreamAttributes& a,
                                          qint32& defaulted) {
    // The caller checks that TableFactory is set; it is dereferenced here without a further test.
    const TQV_TableFactory& f = *TableFactory;
    const QString style = TemplateStyle(element, a, defaulted);
    const qint32 rotate = LibIntAttr(a, "rotate", 0);
    const qint32 mirror = LibIntAttr(a, "mirror", 0);
    const bool round = LibBoolAttr(a, "round-seats");
    if (element == QLatin1String("rect-table")) {
        const qint32 v = LibIntAttr(a, "v-length", 1);
        const qint32 h = LibIntAttr(a, "h-length", 1);
        // Seat counts that are not given follow the side lengths: h-length 4 and v-length 2 alone
        // give 2 seats left and right and 4 at top and bottom. The vertical length comes first
        // here, whereas CreateSeminarTable takes the horizontal one first; both are plain
        // integers, so the compiler would not notice a swap.
        return f.CreateRectTable(v, h, LibIntAttr(a, "seats-left", v), LibIntAttr(a, "seats-top", h),
                                 LibIntAttr(a, "seats-right", v), LibIntAttr(a, "seats-bottom", h),
                                 style, rotate, mirror, round);
    }
    if (element == QLatin1String("beertent-table")) {
        const qint32 h = LibIntAttr(a, "h-length", 1);
        return f.CreateBeerTentTable(h, LibIntAttr(a, "seats-top", h), LibIntAttr(a, "seats-bottom", h),
                                     style, rotate, mirror, round);
    }
    if (element == QLatin1String("seminar-table")) {
        // Without attributes the lengths are 2 across and 0 down, and the seat counts follow them:
        // 2 at top and bottom, 0 at the sides.
        const qint32 v = LibIntAttr(a, "v-length", 0);
        const qint32 h = LibIntAttr(a, "h-length", 2);
        return f.CreateSeminarTable(h, v, LibIntAttr(a, "seats-top", h), LibIntAttr(a, "seats-left", v),
                                    LibIntAttr(a, "seats-bottom", h), LibIntAttr(a, "seats-right", v),
                                    style, rotate, mirror, round);
    }
    if (element == QLatin1String("lshape-table"))
        return f.CreateLTable(LibIntAttr(a, "seats-top", 1), LibIntAttr(a, "seats-left", 1),
                              LibIntAttr(a, "seats-bottom", 1), LibIntAttr(a, "seats-right", 1), style,
                              rotate, mirror, round);
    if (element == QLatin1String("ushape-table"))
        return f.CreateUTable(LibIntAttr(a, "seats-top", 1), LibIntAttr(a, "seats-left", 1),
                              LibIntAttr(a, "seats-bottom", 1), LibIntAttr(a, "t-width", 1), style,
                              LibBoolAttr(a, "no-end-seats"), LibBoolAttr(a, "no-inner-seats"), rotate,
                              mirror, round);
    // Round and oval tables take neither rotate nor mirror. A diameter left at 0 asks
    // CreateRoundTable to work out the rim from the number of seats.
    if (element == QLatin1String("round-table"))
        return f.CreateRoundTable(LibIntAttr(a, "seats", 4), LibIntAttr(a, "diameter", 0), style, round);
    if (element == QLatin1String("oval-table"))
        return f.CreateEllipticTable(LibIntAttr(a, "seats", 4), LibIntAttr(a, "h-diameter", 0),
                                     LibIntAttr(a, "v-diameter", 0), style, round);
    if (element == QLatin1String("seat-row"))
        return f.CreateSeatRow(LibIntAttr(a, "h-length", 1), LibIntAttr(a, "v-length", 1),
                               LibIntAttr(a, "h-spacing", 0), LibIntAttr(a, "v-spacing", 0), style,
                               rotate, mirror, round);
    if (element == QLatin1String("dancefloor"))
        return f.CreateDancefloor(LibIntAttr(a, "h-length", 1), LibIntAttr(a, "v-length", 1), style,
                                  rotate, mirror);
    // "graphics": a picture at (0, 0).
    const qint32 w = ReadXmlPlanValue(a, "width");
    const qint32 h = ReadXmlPlanValue(a, "height");
    CheckObjectRect(0, 0, w, h);
    return std::make_unique<TQV_ImageObject>(TGPRect{0, 0, w, h}, LibAttr(a, "filename"));
}

// BuildTemplate has a branch for every name in this list except "graphics", which is what remains
// at its end. A name added here without a branch of its own would therefore be built as a picture.
const char* const kTemplateElements[] = {"rect-table",  "beertent-table", "seminar-table",
                                         "lshape-table", "ushape-table",  "round-table",
                                         "oval-table",   "seat-row",      "dancefloor",
                                         "graphics"};
// These names are looked up among the registered plan elements, and one that is not registered is
// left out of the overlay. "dancefloor" stands in both lists because the element can be a stored
// floor or a template.
const char* const kStoredElements[] = {"picture", "line",  "rect",         "rrect",
                                       "oval",    "shape", "text",         "table",
                                       "object-group", "tb-segment", "dancefloor"};

// A "dancefloor" element written from a floor of a room or library carries its identity or its
// shape and parameters; a template gives only lengths.
bool IsStoredDancefloor(const QXmlStreamAttributes& a) {
    return HasXmlAttribute(a, QLatin1StringView("guid")) ||
           HasXmlAttribute(a, QLatin1StringView("shape")) ||
           HasXmlAttribute(a, QLatin1StringView("creation-params"));
}

// The handlers of one library read: templates build through the factory, stored objects read
// through their classes; objects made directly below holder record their entry texts.
TPlanElementOverlay LibraryOverlay(TQV_Object* holder, QHash<TQV_Object*, TEntryTexts>& texts,
                                   qint32& defaulted) {
    // The handlers keep holder as a pointer and texts and defaulted by reference, so all three
    // must outlive the returned overlay. Stored elements have to be entered before the templates:
    // the template loop looks up the stored "dancefloor" handler in the overlay and then replaces
    // it with one that serves both kinds.
    TPlanElementOverlay overlay;
    const auto record = [holder, &texts](TQV_Object* current, TQV_Object* obj,
                                         const QXmlStreamAttributes& a, bool byId) {
        // Only direct children of holder become library entries. An object inside a group is part
        // of that group's entry, so its texts are not recorded.
        if (current != holder || !obj) return;
        texts.insert(obj, {byId ? LibAttr(a, "id") : LibAttr(a, "name"), LibAttr(a, "description"),
                           LibAttr(a, "category")});
    };
    for (const char* e : kStoredElements) {
        const QString name = QString::fromLatin1(e);
        const TPlanElementHandler* stored = FindPlanElement(name);
        if (!stored) continue;
        const bool byId = name == QLatin1String("tb-segment");
        const bool isGroup = name == QLatin1String("object-group");
        TPlanElementHandler h = *stored;
        // The registered handler is copied and wrapped, not changed, so the recording of entry
        // texts applies to this library read alone. The registered Create function is captured by
        // value.
        h.Create = [create = stored->Create, record, byId](TQV_Object* current,
                                                          const QXmlStreamAttributes& a) {
            TQV_Object* obj = create(current, a);
            record(current, obj, a, byId);
            return obj;
        };
        // Seats can be numbered only when the whole group has been read. The count starts at 0 for
        // each group, so a group's numbers do not depend on the entries before it in the file.
        if (isGroup)
            h.End = [end = stored->End](TQV_Object* obj) {
                if (end) end(obj);
                qint32 sc = 0;
                obj->RenumSeats(sc);
            };
        overlay.insert(name, h);
    }
    for (const char* e : kTemplateElements) {
        const QString name = QString::fromLatin1(e);
        TPlanElementHandler storedFloor;
        if (name == QLatin1String("dancefloor")) {
            // The handler is copied into storedFloor at once, because the insert at the end of
            // this round replaces the entry that f points to.
            if (const TPlanElementHandler* f = overlay.contains(name) ? &overlay[name] : nullptr)
                storedFloor = *f;
        }
        TPlanElementHandler h;
        h.Create = [name, record, storedFloor, &defaulted](
                       TQV_Object* current, const QXmlStreamAttributes& a) -> TQV_Object* {
            // The stored handler was wrapped in the first loop and records the texts itself, with
            // the name taken from "name". Going on to the record call below as well would
            // overwrite that with "id".
            if (storedFloor.Create && IsStoredDancefloor(a)) return storedFloor.Create(current, a);
            std::unique_ptr<TQV_Object> obj = BuildTemplate(name, a, defaulted);
            if (!obj) return nullptr;
            obj->SetHint(UnescapeText(LibAttr(a, "hint"), kLibraryHintSChar));
            // The raw pointer is also the key under which ReadTablesXML finds the entry's texts
            // again, so the object must stay the same one until it is taken out of holder.
            TQV_Object* raw = obj.release();
            current->AddChild(raw);
            record(current, raw, a, true);
            return raw;
        };
        // Only the dance floor has an End handler here, the one of the stored element. It runs for
        // template floors too, and is empty for the other templates.
        h.End = storedFloor.End;
        overlay.insert(name, h);
    }
    return overlay;
}

} // namespace

// Fits an object into a square thumbnail by its longer side and centres it on the other. X and Y
// are in unscaled plan units, since AddObjectThumbnail scales the painter before it draws. An
// object of 120 x 60 in a 30 pixel list gets the scale 30 / 121, about 0.248, and Y = 30, which is
// about 7.4 pixels down. The added 1 keeps the divisor above zero for an object without size.
TThumbnailPlacement ThumbnailPlacement(qint32 objwidth, qint32 objheight, qint32 listwidth,
                                       qint32 listheight) {
    const double w = objwidth;
    const double h = objheight;
    if (w > h) return {listwidth / (w + 1), 0, (w - h) / 2};
    return {listheight / (h + 1), (h - w) / 2, 0};
}

// ---- Life ---------------------------------------------------------------------------------

TTableLibrary::TTableLibrary() {
    // A picture that does not exist leaves its image null, and AddObjectThumbnail then draws no
    // size mark.
    const QString small = GetImagePath(QStringLiteral("size_overlay_30.png"), QStringLiteral("system"));
    const QString large = GetImagePath(QStringLiteral("size_overlay_80.png"), QStringLiteral("system"));
    if (QFileInfo::exists(small)) Fso_Img30.load(small);
    if (QFileInfo::exists(large)) Fso_Img80.load(large);
}

TTableLibrary::~TTableLibrary() = default;

// ---- Reading and writing ------------------------------------------------------------------

bool TTableLibrary::ReadTablesXML(const QString& filename, bool bUserObject, QString& errormsg) {
    errormsg.clear();
    // Only a regular file of bounded size is read: a named pipe or a link to a device in its
    // place would block the start or read without end.
    QByteArray data;
    QString error;
    switch (ReadRegularFile(filename, MaxLibraryFileSize, data, error)) {
    case TFileReadResult::Missing:
        // A file that does not exist is not an error: before anything has been saved there is no
        // user library. errormsg stays empty.
        return true;
    case TFileReadResult::Failed:
        errormsg = QStringLiteral("%1: %2").arg(filename, error);
        // Remembered so that SaveUserObjects moves this file aside instead of replacing it with a
        // library that lacks its entries.
        if (bUserObject) FUnreadableUserFile = filename;
        return false;
    case TFileReadResult::Read:
        break;
    }
    if (!TableFactory) throw EAssertionFailed(QStringLiteral("The table factory is not running"));
    // Collects the whole file before anything enters the library. When reading fails, the objects
    // read so far go with holder and FObjectList is unchanged, so a file is taken over completely
    // or not at all.
    TQV_Object holder(qvGroup, nullptr, TGPRect{});
    QHash<TQV_Object*, TEntryTexts> texts;
    qint32 defaulted = 0;
    const TPlanElementOverlay overlay = LibraryOverlay(&holder, texts, defaulted);
    QXmlStreamReader reader(data);
    QString msg;
    if (!ReadPlanObjects(reader, holder, msg, &overlay, TUnknownPlanElements::WalkInto)) {
        errormsg = QStringLiteral("%1: %2").arg(filename, msg);
        if (bUserObject) FUnreadableUserFile = filename;
        return false;
    }
    if (defaulted > 0) TQVLogger::Log(QStringLiteral("LIBRARY_STYLE_DEFAULTED"), {filename, defaulted});
    while (holder.GetChildCount() > 0) {
        // Taking the first child each time keeps the order of the file. Each object is looked up
        // in texts by its address; one without a record gets empty texts.
        std::unique_ptr<TQV_Object> obj = holder.RemoveChild(holder.GetFirstChild());
        const TEntryTexts t = texts.value(obj.get());
        AddObject(std::move(obj), t.Id, t.Description, t.Category, bUserObject);
    }
    return true;
}

void TTableLibrary::SaveUserObjects(const QString& filename) {
    // Makes the call free when nothing has changed. The flag is cleared only after a successful
    // commit, so a save that throws is tried again on the next call.
    if (!FUserObjectsModified) return;
    if (!FUnreadableUserFile.isEmpty() &&
        QFileInfo(FUnreadableUserFile) == QFileInfo(filename) && QFileInfo::exists(filename)) {
        // The user's unreadable library is not overwritten: it stays beside the new one. It is
        // moved, not copied: it may be a named pipe or a link to a device, which a copy would
        // wait on or read without end.
        const QString kept = filename + QStringLiteral(".unreadable");
        // QFile::rename does not replace an existing file, so a copy kept from an earlier time has
        // to go first.
        QFile::remove(kept);
        if (!QFile::rename(filename, kept))
            throw EInOutError(QStringLiteral("Cannot keep %1 as %2").arg(filename, kept));
        FUnreadableUserFile.clear();
    }
    // Every byte must be stored before the old library is replaced (a full disk shows here).
    TCheckedSaveFile file(filename);
    if (!file.Open()) throw EInOutError(file.ErrorString());
    WriteXMLBytes(file.Device(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QV_OBJECTS>\r\n");
    for (const TEntry& e : FObjectList)
        if (e.Obj->IsUserObject()) e.Obj->WriteXML(file.Device());
    WriteXMLBytes(file.Device(), "</QV_OBJECTS>\r\n");
    if (!file.Commit()) throw EInOutError(file.ErrorString());
    FUserObjectsModified = false;
}

bool TTableLibrary::StoreUserObjects() {
    // An empty undo means there is no new change: the file is written only if an earlier one is
    // still pending, and the result is true when there was nothing to write.
    return StoreChange({});
}

// Writes the user library after a change already made in memory. undo must put the list and the
// object back exactly as they were. On an EQVError it runs before the error is shown, and false
// tells the caller to leave thumbnails and views alone.
bool TTableLibrary::StoreChange(const std::function<void()>& undo) {
    const bool before = FUserObjectsModified;
    if (undo) FUserObjectsModified = true;
    QString error;
    try {
        SaveUserObjects(UserObjectsPath());
        return true;
    } catch (const EQVError& e) {
        error = e.Message();
    }
    // The library keeps what its file holds: the change goes before anything shows it.
    if (undo) {
        undo();
        // Goes back to the former value, not simply to false: changes that were waiting before
        // this one still have to be saved.
        FUserObjectsModified = before;
    }
    TQVLogger::Log(error);
    ShowErrorFmt(QStringLiteral("LIBRARY_SAVE_FAILED"), {error});
    return false;
}

// ---- Entries ------------------------------------------------------------------------------

void TTableLibrary::AddObject(std::unique_ptr<TQV_Object> obj, const QString& name,
                              const QString& desc, const QString& category, bool bUserObject) {
    // The name is kept twice, in the entry and in the object, and every rename has to change both.
    // Names are not checked for duplicates here. The modified flag is left alone, so filling the
    // library from a file does not cause a save.
    if (!obj) return;
    obj->SetEName(name);
    obj->SetEDescription(desc);
    obj->SetECategory(category);
    obj->SetUserObject(bUserObject);
    FObjectList.push_back({name, std::move(obj)});
}

std::unique_ptr<TQV_Object> TTableLibrary::SubstObject(TQV_Object* substobj,
                                                       std::unique_ptr<TQV_Object> obj,
                                                       const QString& name, const QString& desc,
                                                       const QString& category,
                                                       bool bUserObject) {
    const qint32 i = IndexOf(substobj);
    // A substobj that is not in the library, null included, turns the call into a plain addition,
    // and nothing is handed back. Otherwise the caller receives ownership of the replaced object.
    if (i < 0 || !obj) {
        AddObject(std::move(obj), name, desc, category, bUserObject);
        return nullptr;
    }
    // Has to come before the replacement, because the lists to visit are found through the
    // categories of the old object.
    ForEachThumbnailList(substobj, [&](TNamedImageList& l) { l.RemoveImage(name); });
    return ReplaceEntry(i, std::move(obj), name, desc, category, bUserObject).Obj;
}

// Requires a valid index and an object that is not null. The new entry takes the same position, so
// the order of the library is kept, and the old one is returned whole so that the caller can put
// it back.
TTableLibrary::TEntry TTableLibrary::ReplaceEntry(qint32 i, std::unique_ptr<TQV_Object> obj,
                                                  const QString& name, const QString& desc,
                                                  const QString& category, bool bUserObject) {
    obj->SetEName(name);
    obj->SetEDescription(desc);
    obj->SetECategory(category);
    obj->SetUserObject(bUserObject);
    TEntry old = std::move(FObjectList[size_t(i)]);
    FObjectList[size_t(i)] = {name, std::move(obj)};
    return old;
}

TQV_Object* TTableLibrary::GetObject(qint32 i) const {
    // The pointer stays the property of the library and is valid until the entry is replaced or
    // deleted.
    return i >= 0 && i < Count() ? FObjectList[size_t(i)].Obj.get() : nullptr;
}

QString TTableLibrary::EntryName(qint32 i) const {
    return i >= 0 && i < Count() ? FObjectList[size_t(i)].Name : QString();
}

// Compares addresses, not names. Callers take -1 as the sign that an object is not, or no longer,
// in the library.
qint32 TTableLibrary::IndexOf(const TQV_Object* obj) const {
    if (!obj) return -1;
    for (size_t i = 0; i < FObjectList.size(); ++i)
        if (FObjectList[i].Obj.get() == obj) return qint32(i);
    return -1;
}

namespace {
bool HasEntryName(const std::vector<QString>& names, const QString& name) {
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}
} // namespace

// Compares without regard to case. With "Table" and "Copy 1 of Table" present and the default
// mask, "Table" gives "Copy 2 of Table". A localized mask has to keep its number placeholder: the
// loop ends because each i gives a different text.
QString TTableLibrary::getUniqueName(const QString& name) const {
    std::vector<QString> names;
    for (const TEntry& e : FObjectList)
        names.push_back(e.Name);
    if (!HasEntryName(names, name)) return name;
    const QString mask = LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("OBJ_NAME_MASK"),
                                        QStringLiteral("Copy %d of %s"));
    for (qint32 i = 1;; ++i) {
        const QString candidate = FormatText(mask, {i, name});
        if (!HasEntryName(names, candidate)) return candidate;
    }
}

// Refuses blank names and names in use, whatever their case. The entry being edited is in the list
// too, so callers accept its unchanged name before they ask here.
bool TTableLibrary::IsValidName(const QString& name) const {
    if (name.trimmed().isEmpty()) return false;
    for (const TEntry& e : FObjectList)
        if (e.Name.compare(name, Qt::CaseInsensitive) == 0) return false;
    return true;
}

// ---- Editing user objects -----------------------------------------------------------------

void TTableLibrary::ForEachThumbnailList(const TQV_Object* obj,
                                         const std::function<void(TNamedImageList&)>& fn) const {
    // Every entry also belongs to the list of all entries, whatever its own category text says.
    QStringList cats = EntryCategories(obj->ECategory());
    cats.append(kAllCategory);
    for (const QString& c : cats)
        for (const TThumbMap* map : {&FCategoryThumbNails_Small, &FCategoryThumbNails_Large}) {
            const auto it = map->constFind(c.toLower());
            // Lists not built yet are passed over and not created: they are drawn from the current
            // entries when first asked for.
            if (it != map->constEnd()) fn(*it.value());
        }
}

void TTableLibrary::RenameUserObject(TQV_Object* selobj) {
    if (!selobj) return;
    const QString oldname = selobj->EName();
    QString name = oldname;
    for (;;) {
        // The prompt comes back with the text last typed until the name is accepted; cancelling
        // leaves the entry untouched.
        if (!PlanShell().PromptValue(QStringLiteral("RENAME_OBJECT"), name)) return;
        if (name == oldname || IsValidName(name)) break;
    }
    const qint32 i = IndexOf(selobj);
    if (name == oldname || i < 0) return;
    selobj->SetEName(name);
    FObjectList[size_t(i)].Name = name;
    if (!StoreChange([&] {
            selobj->SetEName(oldname);
            FObjectList[size_t(i)].Name = oldname;
        }))
        return;
    // Images are found by name, so the old name is needed here although entry and object already
    // carry the new one.
    ForEachThumbnailList(selobj, [&](TNamedImageList& l) { l.RenameImage(oldname, name); });
}

bool TTableLibrary::PromptSaveObject(QString& name, QString& desc, QString& hint,
                                     const QString& oldname, const QString& formkey) {
    for (;;) {
        if (!PlanShell().PromptValues3(formkey, name, desc, hint))
            return false;
        if (name == oldname || IsValidName(name)) return true;
    }
}

void TTableLibrary::ModifyUserObject(TQV_Object* selobj) {
    if (!selobj) return;
    const QString oldname = selobj->EName();
    QString name = oldname;
    QString desc = selobj->EDescription();
    QString hint = selobj->RawHint();
    if (!PromptSaveObject(name, desc, hint, oldname)) return;
    const qint32 i = IndexOf(selobj);
    const QString olddesc = selobj->EDescription();
    const QString oldhint = selobj->RawHint();
    // A description or hint typed under the kept name is stored as well.
    if (i < 0 || (name == oldname && desc == olddesc && hint == oldhint)) return;
    selobj->SetEName(name);
    selobj->SetEDescription(desc);
    selobj->SetHint(hint);
    FObjectList[size_t(i)].Name = name;
    if (!StoreChange([&] {
            selobj->SetEName(oldname);
            selobj->SetEDescription(olddesc);
            selobj->SetHint(oldhint);
            FObjectList[size_t(i)].Name = oldname;
        }))
        return;
    // Description and hint do not appear in a thumbnail, so only a new name touches the lists.
    if (name != oldname) ForEachThumbnailList(selobj, [&](TNamedImageList& l) { l.RenameImage(oldname, name); });
}

void TTableLibrary::DeleteUserObject(TQV_Object* selobj) {
    const qint32 i = IndexOf(selobj);
    if (i < 0) return;
    // The entry is moved out, not destroyed: undo puts it back at its old position, and after a
    // successful save its name and categories are still needed to find the thumbnails. The object
    // is freed when the function returns, after the views have been told, so views must drop their
    // pointers in ObjectDeleted.
    TEntry entry = std::move(FObjectList[size_t(i)]);
    FObjectList.erase(FObjectList.begin() + i);
    if (!StoreChange([&] { FObjectList.insert(FObjectList.begin() + i, std::move(entry)); })) return;
    ForEachThumbnailList(entry.Obj.get(), [&](TNamedImageList& l) { l.RemoveImage(entry.Name); });
    for (IQVTableLibraryViews* v : QList(FViews)) v->ObjectDeleted(entry.Obj.get());
}

void TTableLibrary::AddViews(IQVTableLibraryViews* views) {
    // A view is entered once however often it registers. The library does not own its views, so
    // each must call RemoveViews before it is destroyed.
    if (views && !FViews.contains(views)) FViews.append(views);
}

void TTableLibrary::NotifyLibraryChanged() {
    // Runs over a copy of the list, here as in the other notifications, so that a view may
    // register or leave during its callback without upsetting the loop.
    for (IQVTableLibraryViews* v : QList(FViews)) v->LibraryChanged();
}

void TTableLibrary::RemoveViews(IQVTableLibraryViews* views) {
    FViews.removeAll(views);
}

namespace {

// The hint as the planner reads it, for a favourite, which keeps its own text: the key of a
// library entry's hint gives way to its text; a hint that is a text already stays as it is.
QString HintAsRead(const TQV_Object& obj) {
    const QString raw = obj.RawHint();
    const TQVLangInifile* texts = LanguageStore();
    // The hint of a user object is already plain text, and without a language store there is
    // nothing to look up. A key without a text in the store falls back to itself.
    if (obj.IsUserObject() || raw.isEmpty() || !texts) return raw;
    return texts->GetString(QStringLiteral("OBJECT_HINTS"), raw, raw).replace(QLatin1String("\\n"), QLatin1String("\n"));
}

} // namespace

// Puts a copy of obj into the user library and returns the entry's object, which the library owns.
// With substobj the copy takes over its name, description and hint without asking; otherwise the
// user is prompted with a name not yet in use. The result is nullptr when the prompt is cancelled
// or the library cannot be stored, and in both cases the library is as before.
TQV_Object* TTableLibrary::AddCopyToCategory(TQV_Object& obj, const QString& category,
                                             TQV_Object* substobj) {
    QString name;
    QString desc;
    QString hint;
    if (substobj) {
        name = substobj->EName();
        desc = substobj->EDescription();
        hint = substobj->RawHint();
    } else {
        const QString base =
            obj.EName().trimmed().isEmpty() ? LibraryObjectTypeText(obj) : obj.EName();
        name = getUniqueName(base);
        desc = obj.EDescription();
        hint = HintAsRead(obj);
        // A favourite is saved as one; a table of the designer as a table of the library.
        const QString formkey = category == FavoritesCategory ? QStringLiteral("SAVE_OBJECT")
                                                                             : QStringLiteral("SAVE_TABLE");
        if (!PromptSaveObject(name, desc, hint, QString(), formkey)) return nullptr;
    }
    std::unique_ptr<TQV_Object> copy(obj.CreateCopy(nullptr, false, false));
    copy->SetUserObject(true);
    copy->SetHint(hint);
    // The entry does not carry along the place the object had on its plan.
    copy->MoveAbsolute(0, 0);
    TQV_Object* result = copy.get();
    // The entry takes the place of the one it replaces; that one is kept until the library is
    // stored, to come back when it cannot be.
    const qint32 i = IndexOf(substobj);
    TEntry replaced;
    if (i >= 0)
        replaced = ReplaceEntry(i, std::move(copy), name, desc, category, true);
    else
        AddObject(std::move(copy), name, desc, category, true);
    if (!StoreChange([&] {
            if (i >= 0)
                FObjectList[size_t(i)] = std::move(replaced);
            else
                FObjectList.pop_back();
        }))
        return nullptr;
    if (replaced.Obj) {
        // Must come before the new thumbnail is added: AddObjectThumbnail skips a name the list
        // already holds, so the picture of the replaced object would stay.
        ForEachThumbnailList(replaced.Obj.get(), [&](TNamedImageList& l) { l.RemoveImage(name); });
        for (IQVTableLibraryViews* v : QList(FViews)) v->ObjectDeleted(replaced.Obj.get());
    }
    AddCategoryObjectThumbnail(category, name, result);
    for (IQVTableLibraryViews* v : QList(FViews)) v->LibraryChanged();
    return result;
}

// ---- Thumbnails ---------------------------------------------------------------------------

TNamedImageList* TTableLibrary::GetThumbnails_Small(const QString& category) {
    // Builds on first use. BuildCategoryThumbnails fills the small and the large list in one go,
    // so the other getter finds its list ready. The map keeps ownership of the returned list.
    if (!FCategoryThumbNails_Small.contains(category.toLower())) BuildCategoryThumbnails(category);
    return FCategoryThumbNails_Small.value(category.toLower()).get();
}

TNamedImageList* TTableLibrary::GetThumbnails_Large(const QString& category) {
    if (!FCategoryThumbNails_Large.contains(category.toLower())) BuildCategoryThumbnails(category);
    return FCategoryThumbNails_Large.value(category.toLower()).get();
}

void TTableLibrary::BuildCategoryThumbnails(const QString& category) {
    for (IQVTableLibraryViews* v : QList(FViews)) v->ShowProgressBar(Count(), category);
    const bool all = category == kAllCategory;
    for (const auto& [map, size] :
         {std::pair{&FCategoryThumbNails_Small, 30}, std::pair{&FCategoryThumbNails_Large, 80}}) {
        auto list = std::make_shared<TNamedImageList>(size, size);
        map->insert(category.toLower(), list);
        for (const TEntry& e : FObjectList) {
            bool member = all;
            // An entry may name several categories and then appears in the list of each.
            for (const QString& c : EntryCategories(e.Obj->ECategory()))
                if (c.compare(category, Qt::CaseInsensitive) == 0) member = true;
            if (member) AddObjectThumbnail(*list, e.Name, e.Obj.get());
            for (IQVTableLibraryViews* v : QList(FViews)) v->StepProgressBar();
        }
    }
    for (IQVTableLibraryViews* v : QList(FViews)) v->HideProgressBar();
}

// Draws the object at full plan size into a picture of its own and scales that into the thumbnail.
// A name already in the list is left as it is, so a changed object needs its old image removed
// first.
void TTableLibrary::AddObjectThumbnail(TNamedImageList& imagelist, const QString& name,
                                       TQV_Object* obj) {
    if (!obj || imagelist.GetIndexByName(name) >= 0) return;
    const QImage* overlay = imagelist.Width() == 30   ? &Fso_Img30
                            : imagelist.Width() == 80 ? &Fso_Img80
                                                      : nullptr;
    if (auto* pic = dynamic_cast<TQV_ImageObject*>(obj)) pic->LoadPictureImage();
    if (auto* seg = dynamic_cast<TQV_SegmentObject*>(obj))
        if (seg->EDrawType() == sdtCustomImage) seg->LoadCustomImage();
    const qint32 w = obj->EWidth();
    const qint32 h = obj->EHeight();
    // At least 1 x 1, because a QImage without width or height is null and cannot be painted on.
    QImage rendered(qMax(w, 1), qMax(h, 1), QImage::Format_ARGB32_Premultiplied);
    rendered.fill(Qt::transparent);
    {
        QPainter g(&rendered);
        g.setRenderHint(QPainter::Antialiasing, true);
        g.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The offset brings the object's upper left corner to (0, 0), wherever its rectangle lies.
        obj->DrawGPObject(g, -obj->ERect().X, -obj->ERect().Y, TViewOptions(), dsThumbnailRender,
                          nullptr);
    }
    obj->ReleaseImageCache();
    QImage thumb(imagelist.Width(), imagelist.Height(), QImage::Format_ARGB32);
    thumb.fill(QColor(0, 0, 0, 255));
    {
        QPainter g(&thumb);
        g.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const TThumbnailPlacement p =
            ThumbnailPlacement(w, h, imagelist.Width(), imagelist.Height());
        g.save();
        g.scale(p.Scale, p.Scale);
        g.drawImage(QPointF(p.X, p.Y), rendered);
        // Back to pixel units, so that the size mark of a resizable object is not scaled with it.
        g.restore();
        if (obj->CanResize() && overlay && !overlay->isNull()) g.drawImage(QPoint(0, 0), *overlay);
    }
    imagelist.AddImage(name, thumb, qRgba(0, 0, 0, 255));
}

void TTableLibrary::AddCategoryObjectThumbnail(const QString& category, const QString& name,
                                               TQV_Object* obj) {
    // The text may name several categories. The getters build a missing list first, and that list
    // then already holds the entry, so adding it again does nothing.
    for (const QString& c : EntryCategories(category)) {
        AddObjectThumbnail(*GetThumbnails_Small(c), name, obj);
        AddObjectThumbnail(*GetThumbnails_Large(c), name, obj);
    }
}

// ---- The process-wide library --------------------------------------------------------------

QString UserObjectsPath() {
    return GetUserConfigPath(QStringLiteral("user_objects.xml"));
}

void CreateTableLibrary() {
    if (TableLibrary) return;
    // Has to come before reading: the handlers of stored elements are looked up among the
    // registered ones, and those not found would be left out.
    RegisterPlanElements();
    TableLibrary = new TTableLibrary();
    QString msg;
    // A library that cannot be read is only logged, and the program starts with the other one.
    // User objects are read second and so stand after those of the system.
    if (!TableLibrary->ReadTablesXML(GetConfigFilePath(QStringLiteral("objects.xml")), false, msg))
        TQVLogger::Log(msg);
    if (!TableLibrary->ReadTablesXML(UserObjectsPath(), true, msg)) TQVLogger::Log(msg);
}

void FreeTableLibrary() {
    delete TableLibrary;
    TableLibrary = nullptr;
}

QString LibraryObjectTypeText(const TQV_Object& obj) {
    const QString id = obj.EObjectTypeID();
    // The type id serves as both key and fallback, so a type without a translation shows its id.
    return LocalizeString(QStringLiteral("DATA_TEXT"), id, id);
}

TQV_Object* SaveAsFavorite(TTableLibrary& lib, TQV_Object& obj) {
    TQV_Object* favorite = lib.AddCopyToCategory(obj, QString(FavoritesCategory), nullptr);
    // AddCopyToCategory has already stored the new entry, so this writes only when an earlier
    // change is still pending. The result is null when the user cancels or the entry could not be
    // stored.
    lib.StoreUserObjects();
    return favorite;
}

} // namespace qv
