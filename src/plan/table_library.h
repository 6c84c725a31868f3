#pragma once

// The table library: the ready-made plan objects the user drags into a room or into the table
// designer (table templates of every shape, dance floors, pictures, shapes, texts, object
// groups, designer segments). It merges the program's read-only "objects.xml" with the user's
// "user_objects.xml", keeps every entry's thumbnail per category in a small (30 x 30) and a large
// (80 x 80) named image list, and edits and saves the user objects.
//
// Library file: the XML declaration, the root element "QV_OBJECTS" (its name is not compared),
// one element per entry. Template elements ("rect-table", "round-table", "dancefloor", ...) are
// built through the table factory from their attributes; any other plan element is a stored
// object read through its class. Unknown elements are skipped, their content read in place.
//
// One library exists for the whole process (TableLibrary); it owns its objects and its
// thumbnail lists.

#include "foundation/named_image_list.h"

#include <QImage>
#include <QLatin1StringView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace qv {

class TQV_Object;

// What the library windows and the table designer do for the library. Installed by the shell;
// without one nothing is shown.
class IQVTableLibraryViews {
public:
    virtual ~IQVTableLibraryViews() = default;
    // The progress bars of the library windows while a category's thumbnails are built.
    virtual void ShowProgressBar(qint32 count, const QString& category) = 0;
    virtual void StepProgressBar() = 0;
    virtual void HideProgressBar() = 0;
    // The library windows refill their lists when they are visible.
    virtual void LibraryChanged() = 0;
    // The table designer forgets an object that is about to be freed.
    virtual void ObjectDeleted(TQV_Object* obj) = 0;
};

// Where an entry's thumbnail is drawn in a list picture: the rendered object scaled by Scale,
// its top-left at (X, Y) in the object's own units.
struct TThumbnailPlacement {
    double Scale;
    double X;
    double Y;
};
TThumbnailPlacement ThumbnailPlacement(qint32 objwidth, qint32 objheight, qint32 listwidth,
                                       qint32 listheight);

// The largest library file ("objects.xml", "user_objects.xml") that is read (bytes).
inline constexpr qint64 MaxLibraryFileSize = 64ll * 1024 * 1024;

class TTableLibrary {
public:
    // The empty library; loads the resize overlays "size_overlay_30.png" and
    // "size_overlay_80.png" of the system image folder when they exist.
    TTableLibrary();
    ~TTableLibrary();
    TTableLibrary(const TTableLibrary&) = delete;
    TTableLibrary& operator=(const TTableLibrary&) = delete;

    // Reads one library file and appends its entries. A missing file is not an error. A file
    // that cannot be read (malformed XML, a value out of range) adds nothing and gives false
    // with a message naming the file and line. Needs the table factory.
    bool ReadTablesXML(const QString& filename, bool bUserObject, QString& errormsg);
    // Writes the user objects when they differ from the file: declaration, root element, each
    // object's XML in list order. The file is replaced only once the new one is complete; a
    // write error raises EInOutError and the library stays modified. When the user library
    // could not be read, the unreadable file is kept beside it as "<name>.unreadable" first.
    void SaveUserObjects(const QString& filename);
    // Writes the user objects to the user library (UserObjectsPath) when they differ from it;
    // a failure is said to the user ("LIBRARY_SAVE_FAILED") and gives false.
    bool StoreUserObjects();

    // Appends the object (taken over) under the name and sets its name, description, category
    // and user flag. Nothing for nullptr.
    void AddObject(std::unique_ptr<TQV_Object> obj, const QString& name, const QString& desc,
                   const QString& category, bool bUserObject);
    // Puts obj in the place of substobj, as AddObject sets its texts, forgets the thumbnails
    // named `name` in substobj's categories and hands substobj back (nullptr when it is not in
    // the library: obj is then appended).
    std::unique_ptr<TQV_Object> SubstObject(TQV_Object* substobj, std::unique_ptr<TQV_Object> obj,
                                            const QString& name, const QString& desc,
                                            const QString& category, bool bUserObject);
    // The object of entry i; nullptr outside the list.
    TQV_Object* GetObject(qint32 i) const;
    qint32 Count() const { return qint32(FObjectList.size()); }
    QString EntryName(qint32 i) const;
    qint32 IndexOf(const TQV_Object* obj) const;

    // The name itself when no entry has it, else the first of "Copy 1 of name", "Copy 2 of
    // name", ... (localised) that no entry has.
    QString getUniqueName(const QString& name) const;
    // True when the name is not blank and no entry has it (without regard to case).
    bool IsValidName(const QString& name) const;

    // Editing of user objects through the prompt forms of the plan shell. Each change is stored
    // in the user library at once; one that cannot be stored is said and taken back, so that
    // the library holds what its file holds. Deleting frees the object: the caller clears its
    // selection first.
    void RenameUserObject(TQV_Object* selobj);
    void ModifyUserObject(TQV_Object* selobj);
    void DeleteUserObject(TQV_Object* selobj);

    // Saves a copy of obj (no guests, no metadata, at (0, 0)) as a user object of the category:
    // the name, description and hint come from the prompt "SAVE_OBJECT", or from substobj when
    // the copy replaces that entry (substobj is then freed). Stores the user library. The copy;
    // nullptr when the user cancelled or the library could not be stored (that is said, and
    // the library and substobj stay as they were).
    TQV_Object* AddCopyToCategory(TQV_Object& obj, const QString& category, TQV_Object* substobj);

    // The category's thumbnail lists (30 x 30 and 80 x 80), built on first request for every
    // entry of the category ("ALL": every entry).
    TNamedImageList* GetThumbnails_Small(const QString& category);
    TNamedImageList* GetThumbnails_Large(const QString& category);
    // Renders obj into the list under name unless the name is there already.
    void AddObjectThumbnail(TNamedImageList& imagelist, const QString& name, TQV_Object* obj);
    void AddCategoryObjectThumbnail(const QString& category, const QString& name,
                                    TQV_Object* obj);

    bool UserObjectsModified() const { return FUserObjectsModified; }
    // The library windows and the table designer register while they exist; each is told.
    void AddViews(IQVTableLibraryViews* views);
    // Every registered window refills its list.
    void NotifyLibraryChanged();
    void RemoveViews(IQVTableLibraryViews* views);

private:
    struct TEntry {
        QString Name;
        std::unique_ptr<TQV_Object> Obj;
    };
    using TThumbMap = QMap<QString, std::shared_ptr<TNamedImageList>>;

    void BuildCategoryThumbnails(const QString& category);
    void ForEachThumbnailList(const TQV_Object* obj,
                              const std::function<void(TNamedImageList&)>& fn) const;
    // Puts obj with its texts in entry i; the entry that held it is handed back.
    TEntry ReplaceEntry(qint32 i, std::unique_ptr<TQV_Object> obj, const QString& name,
                        const QString& desc, const QString& category, bool bUserObject);
    // Stores a change of the user objects already made in the library. When the user library
    // cannot be written, undo takes the change back, the failure is said and false is returned.
    bool StoreChange(const std::function<void()>& undo);
    bool PromptSaveObject(QString& name, QString& desc, QString& hint, const QString& oldname,
                          const QString& formkey = QStringLiteral("SAVE_OBJECT"));

    std::vector<TEntry> FObjectList; // owned entries, in list order
    TThumbMap FCategoryThumbNails_Small;
    TThumbMap FCategoryThumbNails_Large;
    QImage Fso_Img30;
    QImage Fso_Img80;
    bool FUserObjectsModified = false;
    QString FUnreadableUserFile; // the user library that could not be read, kept on save
    QList<IQVTableLibraryViews*> FViews;
};

// The process-wide library; null until CreateTableLibrary.
extern TTableLibrary* TableLibrary;
// Creates the library and reads "objects.xml" of the configuration folder, then
// "user_objects.xml" of the user folder; messages of files that could not be read are logged.
void CreateTableLibrary();
void FreeTableLibrary();
// The user library's path: "user_objects.xml" in the user configuration folder.
QString UserObjectsPath();

// The category of the objects the user keeps as favourites.
inline constexpr QLatin1StringView FavoritesCategory("FAVORITES");

// The type of obj as the library windows name it: its type id looked up in "DATA_TEXT".
QString LibraryObjectTypeText(const TQV_Object& obj);

// Saves a copy of obj as a favourite of lib (AddCopyToCategory in FavoritesCategory), then asks
// the library once more to write the user library, which writes only when changes are pending.
// The new entry; nullptr when the user cancelled the prompt or it could not be stored.
TQV_Object* SaveAsFavorite(TTableLibrary& lib, TQV_Object& obj);

} // namespace qv
