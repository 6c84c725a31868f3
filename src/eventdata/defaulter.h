#pragma once

// The defaulting rules: when a guest, a guest group or the event is created, imported or
// edited, fields of its record are filled in or corrected by the rules of "defaulting.xml"
// (root "QV_DEFAULTS", sections "GUESTDATA", "GROUPDATA" and "EVENTDATA"). Rules can test why
// they run through "@LOCAL.DEFAULT_REASON".

#include "eventdata/def_opcodes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QXmlStreamReader;

namespace qv {

class TGenericDataSet;
class TQV_DefCommand;
class TQV_Defaulter;

// The deepest nesting of elements a rule file may have; deeper files are refused.
inline constexpr int MaxDefaultingDepth = 256;
// The largest rule file that is read (bytes).
inline constexpr qint64 MaxDefaultingFileSize = 16ll * 1024 * 1024;

// The expression with the prefix (letter case ignored) dropped from every "@" path, also inside
// "$" and index expressions. "=count(" drops it by itself; "=concat(" parts are literal text.
// The rules name the record being defaulted "EXPORTDATA.", the filters theirs "GUESTDATA.".
QString StripPathPrefix(const QString& value, QLatin1StringView prefix);

// One rule tree (a section of the file).
class TQV_Defaults : public IQVScriptContext {
public:
    TQV_Defaults();
    ~TQV_Defaults() override;
    TQV_Defaults(const TQV_Defaults&) = delete;
    TQV_Defaults& operator=(const TQV_Defaults&) = delete;

    // Runs the rules on the record and gives the names of the fields they wrote, in the order
    // of writing (duplicates kept). Not re-entrant.
    QStringList ExecuteDefaulting(TGenericDataSet* dataset);

    // During a run: the record being defaulted (nullptr otherwise).
    TGenericDataSet* DataSet() const override { return FDataSet; }
    void AddDefaultedField(const QString& fieldname) override {
        FDefaultedFields.append(fieldname);
    }
    // An attribute value evaluated against the record being defaulted. A path beginning with
    // "EXPORTDATA." names a field of that record.
    QString Evaluate(const QString& value) const override;

    TQV_DefCommand* DefRoot() const { return FDefRoot.get(); }
    void SetDefRoot(std::unique_ptr<TQV_DefCommand> root);

private:
    TGenericDataSet* FDataSet = nullptr;
    std::unique_ptr<TQV_DefCommand> FDefRoot;
    QStringList FDefaultedFields;
};

// Reads the rule file into the defaulter's trees.
class TQV_DefaultsParser {
public:
    explicit TQV_DefaultsParser(TQV_Defaulter* defaulter) : FDefaulter(defaulter) {}

    // Builds the trees from the XML text. On a malformed document (one whose root is not
    // "QV_DEFAULTS", or that nests deeper than MaxDefaultingDepth) gives false and the error
    // text, and the defaulter keeps no rules.
    bool Parse(const QByteArray& xml, QString& error);

private:
    void StartTag(const QString& name);
    void Characters(const QString& text);
    void EndTag(const QString& name);

    TQV_Defaulter* FDefaulter;
    QStringList FTempAttributes;
    TQV_Defaults* FCurrentDefaulting = nullptr;
    TQV_DefCommand* FCurrentCommand = nullptr;
};

// The rule set of the program.
class TQV_Defaulter {
public:
    // Reads and parses the file. A missing or unreadable file (also one that is not a regular
    // file or is larger than MaxDefaultingFileSize) raises EInOutError; a malformed
    // one is logged ("DEFAULTING_FILE_ERROR") and gives a defaulter without rules.
    explicit TQV_Defaulter(const QString& templatename);
    // The same for XML text in memory; `sourcename` names it in the log.
    TQV_Defaulter(const QByteArray& xml, const QString& sourcename);
    ~TQV_Defaulter();
    TQV_Defaulter(const TQV_Defaulter&) = delete;
    TQV_Defaulter& operator=(const TQV_Defaulter&) = delete;

    // The rule file of the program: "defaulting.xml" in the configuration folder, or
    // "defaulting_" + partnerid + ".xml" when that file exists.
    static QString DefaultingFilePath(const QString& partnerid);

    // Run the "GUESTDATA" or "GROUPDATA" rules with "LOCAL.DEFAULT_REASON" set to the trigger
    // (emptied afterwards) and give the written field names; without the section nothing runs
    // and the list is empty.
    QStringList DefaultGuestData(TGenericDataSet* dataset, const QString& trigger_id);
    QStringList DefaultGroupData(TGenericDataSet* dataset, const QString& trigger_id);
    // Runs the "EVENTDATA" rules when there are any.
    void DefaultEventData(TGenericDataSet* dataset);

    TQV_Defaults* GuestDataDefaults() const { return FGuestDataDefaults.get(); }
    TQV_Defaults* GroupDataDefaults() const { return FGroupDataDefaults.get(); }
    TQV_Defaults* EventDataDefaults() const { return FEventDataDefaults.get(); }

private:
    friend class TQV_DefaultsParser;
    void Load(const QByteArray& xml, const QString& sourcename);
    static QStringList RunWithReason(TQV_Defaults* defaults, TGenericDataSet* dataset,
                                     const QString& trigger_id);

    std::unique_ptr<TQV_Defaults> FGuestDataDefaults;
    std::unique_ptr<TQV_Defaults> FGroupDataDefaults;
    std::unique_ptr<TQV_Defaults> FEventDataDefaults;
};

} // namespace qv
