#pragma once

// Card formats (the paper: page and card sizes, margins, gaps, rows and columns) and card
// layouts (a designed card for a format), their collections looked up by name and by GUID, and
// the card configuration document ("card-config" XML) they are read from and written to: card
// files (".qvc"), the event database's "carddata" row and the server's Cardformat and
// Cardlayout entities.

#include "cards/card_objects.h"
#include "cards/card_tables.h"
#include "plan/help_lines.h"
#include "server/rest_object.h"

#include <QUuid>

#include <memory>
#include <vector>

namespace qv {

class TGenericDataSet;
class TQV_CardFormats;
class TQV_CardLayouts;

// A card document larger than this (UTF-16 units) is refused.
inline constexpr qsizetype MaxCardDocumentSize = 64 * 1024 * 1024;

class TQV_CardFormat : public IQV_RESTObject {
public:
    explicit TQV_CardFormat(TQV_CardFormats* AOwner);
    ~TQV_CardFormat() override;

    const QString& Name() const { return FName; }
    // Keeps the owner's name table in step.
    void SetName(const QString& name);
    const QString& DisplayName() const { return FDisplayname; }
    TGenericDataSet* dataset() const { return FFormatDataset.get(); }
    float CardWidth() const { return GetFieldLength(QStringLiteral("CARD_WIDTH")); }
    float CardHeight() const { return GetFieldLength(QStringLiteral("CARD_HEIGHT")); }
    float PageWidth() const { return GetFieldLength(QStringLiteral("PAGE_WIDTH")); }
    float PageHeight() const { return GetFieldLength(QStringLiteral("PAGE_HEIGHT")); }
    bool EUserDef() const { return FUserDef; }
    void SetEUserDef(bool b) { FUserDef = b; }
    bool IsDefault() const { return FDefault; }
    // Also tells the owner, whose default may change with it.
    void SetDefault(bool b);
    QUuid EGUID() const { return FGUID; }
    void SetEGUID(const QUuid& g) { FGUID = g; }
    TQV_CardFormats* Owner() const { return FOwner; }

    // "guid" (a new GUID for empty or bad text), "name", "default".
    void setAttributes(const QStringList& xmlattribs);
    QString GetField(const QString& fieldname) const;
    // A length in millimetres (clamped); 0 without a valid unit.
    float GetFieldLength(const QString& fieldname) const;
    qint32 GetFieldNumeric(const QString& fieldname) const;

    // The "card-format" element with its data set.
    void WriteXML(QString& out) const;
    // Reads a "card-format" element into this format.
    void LoadCardformatdata(const QString& xmltext);

    // Server object.
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QStringLiteral("TQV_CardFormat"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override { FRESTURI = uri; }
    QString GetRESTEntity() const override { return QStringLiteral("Cardformat"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Cardformats"); }
    void SetModified(bool b) override { FModified = b; }
    bool IsModified() const override { return FModified; }
    void BeforeDestroy() override {}

private:
    friend class TQV_CardFormats;
    friend class TCardParser;
    TQV_CardFormats* FOwner;
    QString FName;
    std::unique_ptr<TGenericDataSet> FFormatDataset;
    bool FDefault = false;
    bool FUserDef = false;
    QUuid FGUID;
    TAuditData FAuditData;
    QString FRESTURI;
    bool FModified = false;
    QString FDisplayname;
};

class TQV_CardFormats : public IQV_RESTObjectList {
public:
    TQV_CardFormats() = default;
    ~TQV_CardFormats() override;
    TQV_CardFormats(const TQV_CardFormats&) = delete;
    TQV_CardFormats& operator=(const TQV_CardFormats&) = delete;

    // Enters the format under its GUID and name; an earlier format of the same GUID is freed,
    // one of the same name under another GUID only loses its name entry. The collection owns
    // the format from then on.
    void Add(TQV_CardFormat* format);
    // A new format owned by the collection but not yet in its tables.
    TQV_CardFormat* Add();
    TQV_CardFormat* FindItemByName(const QString& name) const;
    TQV_CardFormat* FindItemByGUID(const QUuid& guid) const;
    // The first named format marked default, in table order.
    TQV_CardFormat* GetDefault() const;
    // All named formats in table order.
    QList<TQV_CardFormat*> FormatList() const;
    qint32 Count() const { return qint32(FTables.ListedCount()); }
    // Whether the collection owns the format.
    bool Contains(const TQV_CardFormat* format) const;
    // Empties the tables and hands the formats to the caller.
    std::vector<std::unique_ptr<TQV_CardFormat>> TakeAll();
    // Frees the format (it leaves both tables).
    void Free(TQV_CardFormat* format);
    // The "card-formats" element: formats whose user-defined flag equals userdef.
    void WriteXML(QString& out, bool userdef) const;

    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TQV_CardFormats"); }
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    QString GetRESTEntity() const override { return QStringLiteral("Cardformat"); }
    QString GetRESTURI() const override { return QStringLiteral("Cardformats"); }
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool b) override { FModified = b; }
    bool IsModified() const override { return FModified; }
    void NotifyUpdate() override {}

private:
    friend class TQV_CardFormat;
    void RemoveFromTables(TQV_CardFormat* format);
    void ForgetDefault() { FDefaultKnown = false; }
    bool FModified = false;
    TCardTables<TQV_CardFormat> FTables; // the named formats in table order
    TCardOwned<TQV_CardFormat> FOwned;
    // GetDefault's answer while the table order and the default marks stay as they are.
    mutable TQV_CardFormat* FDefaultFormat = nullptr;
    mutable quint64 FDefaultOrder = 0;
    mutable bool FDefaultKnown = false;
};

class TQV_CardLayout : public IQV_RESTObject {
public:
    explicit TQV_CardLayout(TQV_CardLayouts* AOwner);
    ~TQV_CardLayout() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    const QString& DisplayName() const { return FName; }
    // From the format; 50 x 80 mm without one.
    float CardWidth() const;
    float CardHeight() const;
    TQV_CardFormat* CardFormat() const { return FCardFormat; }
    // Also resizes the canvas to the format's card.
    void SetCardFormat(TQV_CardFormat* format);
    const QString& CardFormatName() const { return FCardFormatName; }
    TQV_CardCanvas* CardCanvas() const { return FCardCanvas.get(); }
    THelpLines& HelpLines() { return FHelpLines; }
    bool EUserDef() const { return FUserDef; }
    void SetEUserDef(bool b) { FUserDef = b; }
    bool IsDefault() const { return FDefault; }
    bool IsUserDef() const { return FUserDef; }
    QUuid EGUID() const { return FGUID; }
    void SetEGUID(const QUuid& g) { FGUID = g; }
    const QString& ERESTURI() const { return FRESTURI; }
    TQV_CardLayouts* Owner() const { return FOwner; }

    // "name", "format", "default"; the format is looked up in formats (its default when the
    // name is missing) and the canvas sized to it.
    void setAttributes(const QStringList& xmlattribs, const TQV_CardFormats* formats);
    void ResolveCardFormat(const TQV_CardFormats* cardformats);
    // Makes this layout a copy of another's card, format, GUID and help lines.
    void SetCardLayout(const TQV_CardLayout* cardlayout);
    // The place-card template: one cell per card position of the sheet, row by row.
    QString GetCardTemplate(bool bDrawCardFrame) const;

    // The "card-layout" element; nothing without a card format.
    void WriteXML(QString& out) const;
    // Reads a "card-layout" element into this layout; formats resolve the format name.
    void LoadCardLayoutData(const QString& xmltext, const TQV_CardFormats* formats);

    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QStringLiteral("TQV_CardLayout"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override { FRESTURI = uri; }
    QString GetRESTEntity() const override { return QStringLiteral("Cardlayout"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Cardlayouts"); }
    void SetModified(bool b) override { FModified = b; }
    bool IsModified() const override { return FModified; }
    void BeforeDestroy() override {}

    // The formats layouts received from the server resolve against.
    const TQV_CardFormats* FFormatsForServer = nullptr;

private:
    friend class TQV_CardLayouts;
    friend class TCardParser;
    TQV_CardLayouts* FOwner;
    QString FName;
    bool FModified = false;
    QUuid FGUID;
    QString FCardFormatName;
    std::unique_ptr<TQV_CardCanvas> FCardCanvas;
    TQV_CardFormat* FCardFormat = nullptr;
    THelpLines FHelpLines;
    bool FDefault = false;
    bool FUserDef = false;
    TAuditData FAuditData;
    QString FRESTURI;
};

class TQV_CardLayouts : public IQV_RESTObjectList {
public:
    TQV_CardLayouts() = default;
    ~TQV_CardLayouts() override;
    TQV_CardLayouts(const TQV_CardLayouts&) = delete;
    TQV_CardLayouts& operator=(const TQV_CardLayouts&) = delete;

    // Enters the layout under its name and GUID; an earlier layout of the same name is freed,
    // one of the same GUID under another name only loses its GUID entry. A layout of another
    // collection leaves that one.
    void Add(TQV_CardLayout* layout);
    TQV_CardLayout* Add();
    void Remove(TQV_CardLayout* layout);
    TQV_CardLayout* FindItemByName(const QString& name) const;
    TQV_CardLayout* GetDefault() const;
    QList<TQV_CardLayout*> LayoutList() const;
    qint32 Count() const { return qint32(FTables.ListedCount()); }
    // Every layout looks its format up again (by name, else the default format).
    void ResolveFormats(const TQV_CardFormats* formats);
    std::vector<std::unique_ptr<TQV_CardLayout>> TakeAll();
    void WriteXML(QString& out, bool userdef) const;

    // The formats that layouts received from the server resolve against.
    void SetFormatsForServer(const TQV_CardFormats* formats) { FFormatsForServer = formats; }

    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TQV_CardLayout"); }
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    QString GetRESTEntity() const override { return QStringLiteral("Cardlayout"); }
    QString GetRESTURI() const override { return QStringLiteral("Cardlayouts"); }
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool b) override { FModified = b; }
    bool IsModified() const override { return FModified; }
    void NotifyUpdate() override {}

private:
    friend class TQV_CardLayout;
    void RemoveFromTables(TQV_CardLayout* layout);
    // Gives up ownership without freeing.
    TQV_CardLayout* Release(TQV_CardLayout* layout);
    bool FModified = false;
    TCardTables<TQV_CardLayout> FTables; // the named layouts in table order
    TCardOwned<TQV_CardLayout> FOwned;
    const TQV_CardFormats* FFormatsForServer = nullptr;
};

// Parses a card configuration document (UTF-8) into the collections, its entries marked
// userdef. The document is read whole into temporaries first: a document that is not
// well-formed or breaks a limit changes nothing and raises ECardConfigError naming source,
// line and column.
void ParseCardConfig(const QByteArray& text, TQV_CardFormats& formats, TQV_CardLayouts& layouts,
                     bool userdef, const QString& source);
// The whole document as UTF-16 text with its declaration: the entries whose user-defined flag
// equals userdef.
QString CardConfigText(const TQV_CardFormats& formats, const TQV_CardLayouts& layouts, bool userdef);

} // namespace qv
