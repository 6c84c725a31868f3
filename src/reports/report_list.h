#pragma once

// The event's reports: each a report definition (its GUID, its template file and its name in
// "RPT_NAME") with a record of its settings ("report-data"), the template parsed into a
// document, the viewer windows that show it and the six actions of its menu entries. Reports
// are kept in the event file, in report files (".qvx") and on the server (entity "Report").

#include "eventdata/generic_data_set.h"
#include "foundation/context_actions.h"
#include "server/audit_data.h"
#include "server/rest_object.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace qv {

namespace report {
class TQV_Document;
}

class TQV_Event;
class TQV_Report;
class TReportList;

// The kinds of a report's menu entries; the context is the report.
class QVRemoveReportAction : public QVContextAction {
    using QVContextAction::QVContextAction;
};
class QVRenameReportAction : public QVContextAction {
    using QVContextAction::QVContextAction;
};
class QVEditReportAction : public QVContextAction {
    using QVContextAction::QVContextAction;
};
class QVExportReportAction : public QVContextAction {
    using QVContextAction::QVContextAction;
};
class QVSavePDFReportAction : public QVContextAction {
    using QVContextAction::QVContextAction;
};
class QVSendPDFReportAction : public QVContextAction {
    using QVContextAction::QVContextAction;
};

// A window that shows one report at a time (the report viewer).
class IQVReportView {
public:
    virtual ~IQVReportView() = default;
    virtual TQV_Report* EReport() const = 0;
    // Shows the report (nullptr: none); the viewer leaves its previous report's view list.
    virtual void SetEReport(TQV_Report* report) = 0;
    virtual bool EMultiReportView() const = 0;
    virtual void UpdateCaption() = 0;
    // Runs the report again and shows its first page.
    virtual void ExecuteReport() = 0;
    virtual bool IsShown() const = 0;
};

// What reports ask of the program's shell: where their menu actions go, the viewer to show a
// report in, closing a viewer and refreshing the report lists of all viewers.
class IQVReportHost {
public:
    virtual ~IQVReportHost() = default;
    virtual void AddReportAction(QVContextAction* action) = 0;
    virtual void RemoveReportAction(QVContextAction* action) = 0;
    // The shared viewer in multi-report mode, else a new one; nullptr when there is none.
    virtual IQVReportView* GetReportView() = 0;
    // Hides the viewer and frees it with its page.
    virtual void CloseReportView(IQVReportView* view) = 0;
    virtual void UpdateReportLists() = 0;
    // A report another user made came with a synchronisation: it is shown without taking the
    // user's page away. By default it gets a viewer as a new report does (AddView) and is run.
    virtual void ShowArrivedReport(TQV_Report* report);
};
// Installs the host (not owned); nullptr: reports live without menus and viewers.
void SetReportHost(IQVReportHost* host);
IQVReportHost* ReportHost();

// Largest report file that is read (a report's settings are a few kilobytes).
inline constexpr qint64 MaxReportFileSize = 4 * 1024 * 1024;

class TQV_Report : public IQV_RESTObject {
public:
    // A report of the event (may be nullptr) with that template; the settings start from the
    // defaults section "REPORTDATA" and the name is description. The report is in no list.
    TQV_Report(const QUuid& guid, const QString& templatename, const QString& description,
               TQV_Event* event = nullptr);
    // A new report with a new GUID.
    TQV_Report(TQV_Event* event, const QString& templatename);
    // A report that comes from the server: GUID from "Report_ID", template from
    // "Reporttemplate", settings from "Report_data", name from "Report_name".
    static std::unique_ptr<TQV_Report> CreateFromJson(TQV_Event* event, const QJsonObject& json);
    ~TQV_Report() override;
    TQV_Report(const TQV_Report&) = delete;
    TQV_Report& operator=(const TQV_Report&) = delete;

    QUuid EGUID() const { return FGUID; }
    void SetEGUID(const QUuid& guid);
    // An object that goes first when the report goes: whoever holds the report across a wait
    // (a dialog open on it while a synchronisation may remove it) watches this one (a QPointer,
    // or its destroyed signal).
    QObject* Lifetime() const { return FLifetime.get(); }
    // The template as given at creation.
    QString TemplateName() const { return FTemplate; }
    // The template to run: "process_report.xml" when none was given.
    QString ETemplate() const;
    QString EName() const;
    void SetEName(const QString& value);
    QString Description() const { return EName(); }
    // The name a planner sees in menus, lists, captions, messages and file names: the name, or
    // for a report without one (a file or the server gave none) "Report 3 (no name)", after its
    // place in the event's list. A caller that walks the list passes the index it knows.
    QString ShownName(qint32 index = -1) const;
    TQV_Event* Event() const { return FEvent; }

    // The template parsed for this report, read on first use. Raises EInOutError when the
    // file cannot be read and EReportTemplateError when it is no usable template.
    report::TQV_Document* Document();
    // Forgets the parsed template (it is read again on the next use).
    void ResetDocument();

    // ---- Viewers ----
    qint32 ViewCount() const { return qint32(FViews.size()); }
    IQVReportView* View(qint32 i) const { return FViews.at(i); }
    // Makes the viewer show this report and lists it once.
    void SetView(IQVReportView* view);
    // The viewer the host gives (nullptr without a host), showing this report.
    IQVReportView* AddView();
    void RemoveView(IQVReportView* view);
    void UpdateViewCaptions();

    // ---- XML ----
    // The "report" element with its "report-data" record, lines ending in LF.
    void WriteReportXML(QIODevice& file) const;
    void WriteXML(QIODevice& file) const { WriteReportXML(file); }
    QString GetReportXML() const;
    // Writes the report file (UTF-8, no byte-order mark). Raises EInOutError.
    void SaveReport(const QString& fname) const;
    // Replaces the settings by those of a report element text; fields it lacks take their
    // defaults, the key stays.
    void ParseData(const QString& reportdata);

    // The report's settings.
    std::unique_ptr<TGenericDataSet> FReportData;

    QVContextAction* FRemoveAction = nullptr;
    QVContextAction* FRenameAction = nullptr;
    QVContextAction* FEditAction = nullptr;
    QVContextAction* FExportAction = nullptr;
    QVContextAction* FSavePDFAction = nullptr;
    QVContextAction* FSendPDFAction = nullptr;

    // ---- Server object ----
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    // Whether the server has the report: it was read from there or created there. Until then
    // nothing is sent for it but its creation, which carries all of it.
    bool StoredOnServer() const { return FAuditData.Ts_create != 0; }
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QStringLiteral("TQV_Report"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override;
    QString GetRESTEntity() const override { return QStringLiteral("Report"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Reports"); }
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    void BeforeDestroy() override {}
    // The report is named as the planner sees it when the server is asked about it.
    QString GetRESTDisplayName() const override { return ShownName(); }
    // Report texts that hold the same settings are alike, however they are written.
    bool SameRESTValue(const QString& member, const QJsonValue& a, const QJsonValue& b) const override;
    // A report text by the name and kind it holds.
    QString RESTValueText(const QString& member, const QJsonValue& value) const override;
    // Report settings both users changed, merged setting by setting.
    std::optional<QJsonValue> MergeRESTParts(const QString& member, const QJsonValue& basemine, const QJsonValue& mine,
                                             const QJsonValue& basetheirs, const QJsonValue& theirs,
                                             const std::function<bool(const TRESTPartQuestion&)>& ask) const override;

private:
    void CreateActions();

    TQV_Event* FEvent;
    QUuid FGUID;
    TAuditData FAuditData;
    bool FModified = false;
    std::unique_ptr<report::TQV_Document> FDocument;
    std::vector<IQVReportView*> FViews;
    QString FTemplate;
    std::vector<std::unique_ptr<QVContextAction>> FActions;
    std::unique_ptr<QObject> FLifetime;
};

class TReportList : public IQV_RESTObjectList {
public:
    explicit TReportList(TQV_Event* event) : FEvent(event) {}
    ~TReportList() override;
    TReportList(const TReportList&) = delete;
    TReportList& operator=(const TReportList&) = delete;

    qint32 Count() const { return qint32(FReports.size()); }
    qint32 EReportCount() const { return Count(); }
    // nullptr outside the list.
    TQV_Report* GetReport(qint32 index) const;
    TQV_Report* GetReportByGuid(const QUuid& guid) const { return FReportMap.value(guid, nullptr); }
    TQV_Report* FindReport(const QUuid& guid) const { return GetReportByGuid(guid); }
    qint32 IndexOf(const TQV_Report* report) const;
    // Appends the report (sent to the server when online) and enters it in the GUID index.
    TQV_Report* AddReport(std::unique_ptr<TQV_Report> report);
    // A new report appended to the list (a report of the same GUID is replaced).
    TQV_Report* AddReportInternal(const QUuid& guid, const QString& templatename,
                                  const QString& description);
    // Takes the report out of the list and the index, deletes it on the server and closes or
    // re-targets its viewers; the caller gets it.
    std::unique_ptr<TQV_Report> RemoveReportInternal(TQV_Report* report);
    void Clear();

    // Reads a report file and adds its report. A report of the same GUID already in the list
    // is replaced when replace(name) says so; else the read report takes a new GUID. Returns
    // the new report; nullptr for a missing file or a file that is no report file (errormsg
    // tells why; the list is unchanged).
    TQV_Report* ImportReport(const QString& reportfile, const std::function<bool(const QString&)>& replace,
                             QString& errormsg);

    // The "reports" section; EInOutError when the device does not take it.
    void writexml(QIODevice& file) const;

    TQV_Event* Event() const { return FEvent; }

    // ---- Server list ----
    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TReportList"); }
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    QString GetRESTEntity() const override { return QStringLiteral("Report"); }
    QString GetRESTURI() const override;
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    // Names another user changed show in the viewers' captions and lists.
    void NotifyUpdate() override;

private:
    TQV_Event* FEvent;
    bool FModified = false;
    std::vector<std::unique_ptr<TQV_Report>> FReports;
    QHash<QUuid, TQV_Report*> FReportMap;
};

// The report element of a report file's text; nullptr with the reason when the text is not
// a report file (not well-formed, another root, a document type declaration, no GUID).
std::unique_ptr<TQV_Report> ReadReportFileText(const QByteArray& text, TQV_Event* event, QString& errormsg);

} // namespace qv
