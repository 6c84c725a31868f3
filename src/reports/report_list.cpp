/*
 * Turns reports into XML text and server records and back, and keeps the list that owns them. A
 * report's settings live in one record, FReportData; the report files and the server's
 * "Report_data" member both carry that record inside a "report" element, and reading lays the
 * stored fields over the "REPORTDATA" defaults. TReportList owns the reports and finds them by
 * GUID through an index of plain pointers, which has to change together with the vector. Viewers
 * and the host are borrowed pointers, so a report is detached from its viewers and its menu
 * actions before it is freed. Adding and removing also goes to the server client when there is
 * one.
 */
#include "reports/report_list.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guid_field_text.h"
#include "foundation/checked_file.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/text_helpers.h"
#include "reports/report_document.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/part_merge.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <algorithm>

namespace qv {

namespace {

// Reports hand over their actions in their constructor only, so a host installed later gets no
// menu entries for reports that already exist. Each use here tests for nullptr first.
IQVReportHost* gReportHost = nullptr;

// The report's name has no member of its own: it is this field of the settings record, so
// replacing the settings replaces the name too.
const QString kNameField = QStringLiteral("RPT_NAME");
const QString kDefaultTemplate = QStringLiteral("process_report.xml");

// A short write counts as a failure, since it would leave a cut-off element behind. All fixed text
// of the XML goes through here, so a full disk surfaces as an exception and not as a damaged file.
void WriteReportBytes(QIODevice& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write the reports: %1").arg(file.errorString()));
}

// nullptr means that there is nobody to tell; callers then change the report locally and go on.
IQVRESTClient* ReportRESTClient() {
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->RESTClient() : nullptr;
}

// A report without an event of its own takes the key of the event currently open. With neither,
// the null GUID is returned, and the server record and addresses are built with that.
QUuid ReportEventGUID(const TQV_Event* event) {
    if (event == nullptr)
        if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
    return event != nullptr ? event->EEventID() : QUuid();
}

bool IsElement(const QXmlStreamReader& reader, QLatin1StringView name) {
    return reader.name().compare(name, Qt::CaseInsensitive) == 0;
}

// The settings of the "report-data" element of a report element text, read on top of the
// record's fields; false when the text does not read.
bool ReadReportData(const QString& text, TGenericDataSet& record) {
    // The first "report-data" element at any depth is read and the text after it is not looked at.
    // Well-formed text without such an element still returns true and leaves the record as it was,
    // so a caller that loaded defaults keeps just those.
    QXmlStreamReader reader(text);
    while (!reader.atEnd() && !reader.hasError()) {
        // A document type declaration ends the reading at once, before any entity it declares
        // could be used in the settings.
        if (reader.readNext() == QXmlStreamReader::DTD) return false;
        if (reader.isStartElement() && IsElement(reader, QLatin1StringView("report-data")))
            return record.ReadXMLFields(reader);
    }
    return !reader.hasError();
}

// Comparing, merging and describing by content applies to this member alone; for the others the
// three REST methods decline with false, an empty text or nullopt.
bool IsReportDataMember(const QString& member) {
    return member.compare(QLatin1String("Report_data"), Qt::CaseInsensitive) == 0;
}

// The settings of a report element text on top of the defaults; nullptr when the text is no
// report.
std::unique_ptr<TGenericDataSet> ReportSettingsOf(const QJsonValue& value) {
    // A JSON value that is no string gives an empty text here and so ends as nullptr as well.
    const QString text = value.toString();
    if (text.trimmed().isEmpty()) return nullptr;
    auto read = std::make_unique<TGenericDataSet>();
    // The defaults come first so that a setting missing from the text still has a value, and two
    // texts can be compared field by field.
    read->LoadDefaults(QStringLiteral("REPORTDATA"));
    return ReadReportData(text, *read) ? std::move(read) : nullptr;
}

QString ReportPartText(const char* key, const char* fallback) {
    return LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QLatin1String(key), QLatin1String(fallback));
}

// A report setting as the settings dialog shows it: its caption and, for a choice or a check
// box, the value's words.
struct TReportSettingWords {
    QString Caption;
    QString Type;
    QHash<QString, QString> Choices;
};

TReportSettingWords ReportSettingWords(const QString& field) {
    TReportSettingWords words;
    // The captions come from the settings dialog's own form description. If that file cannot be
    // opened, the loop is skipped and the caption falls back to the localised field name below.
    QFile file(GetInputFormXmlPath(QStringLiteral("RPT_CONFIG")));
    if (file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader reader(&file);
        bool inField = false;
        while (!reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            if (reader.isStartElement() && IsElement(reader, QLatin1StringView("field"))) {
                // One form element can serve several settings: the id "A,B" matches the field "b"
                // as well as "A". The parts are not trimmed, so a blank after the comma would
                // count as part of the id.
                const QStringList ids = reader.attributes().value(QLatin1String("id")).toString().split(u',');
                inField = ids.contains(field, Qt::CaseInsensitive);
                if (inField) {
                    words.Caption = LocalizeFormDescription(QStringLiteral("RPT_CONFIG"),
                                                            reader.attributes().value(QLatin1String("description")).toString());
                    words.Type = reader.attributes().value(QLatin1String("type")).toString().toUpper();
                }
            } else if (reader.isEndElement() && IsElement(reader, QLatin1StringView("field"))) {
                // The first matching field is enough. Options are collected only between its start
                // and its end, which keeps the choices of other fields out.
                if (inField) break;
            } else if (inField && reader.isStartElement() && IsElement(reader, QLatin1StringView("option"))) {
                words.Choices.insert(reader.attributes().value(QLatin1String("choice")).toString(),
                                     reader.attributes().value(QLatin1String("display")).toString());
            }
        }
    }
    if (words.Caption.trimmed().isEmpty()) words.Caption = LocalizeString(QStringLiteral("DATA_TEXT"), field, field);
    return words;
}

// The order of the tests matters: a missing or blank value is "none" even for a check box, so "no"
// stands only for a value that is present and is not "1".
QString ReportValueWords(const TReportSettingWords& words, const std::optional<QString>& value) {
    if (!value || value->trimmed().isEmpty()) return ReportPartText("PART_NONE", "none");
    if (words.Type == QLatin1String("CHECK"))
        return *value == QLatin1String("1") ? ReportPartText("PART_YES", "yes") : ReportPartText("PART_NO", "no");
    // A choice without display words falls through to the raw value instead of showing nothing.
    if (const auto it = words.Choices.constFind(*value); it != words.Choices.constEnd() && !it.value().isEmpty())
        return it.value();
    // Free text is put on one line and cut to 80 characters so that it fits into a question.
    return value->simplified().left(80);
}

// The "report" element's attribute of a report element text.
QString ReportAttribute(const QString& text, QLatin1StringView name) {
    // Gives the attribute of the first "report" element; an empty text stands for a missing
    // attribute as well as for text that has no such element.
    QXmlStreamReader reader(text);
    while (!reader.atEnd() && !reader.hasError())
        if (reader.readNext() == QXmlStreamReader::StartElement && IsElement(reader, QLatin1StringView("report")))
            return reader.attributes().value(name).toString();
    return QString();
}

} // namespace

void SetReportHost(IQVReportHost* host) {
    gReportHost = host;
}

IQVReportHost* ReportHost() {
    return gReportHost;
}

void IQVReportHost::ShowArrivedReport(TQV_Report* report) {
    if (IQVReportView* view = report->AddView()) view->ExecuteReport();
}

// ---- TQV_Report --------------------------------------------------------------------------------

TQV_Report::TQV_Report(const QUuid& guid, const QString& templatename, const QString& description,
                       TQV_Event* event)
    : FReportData(std::make_unique<TGenericDataSet>()), FEvent(event), FGUID(guid), FTemplate(templatename),
      FLifetime(std::make_unique<QObject>()) {
    // The settings a new report starts with; a stored report's own values replace them.
    FReportData->LoadDefaults(QStringLiteral("REPORTDATA"));
    // The constructor's initialiser sets only FGUID; the settings record keeps its own copy of the
    // key, which GetDBData sends.
    FReportData->SetEGUID(guid);
    // An empty description leaves the name to whatever the defaults hold.
    if (!description.isEmpty()) FReportData->SetField(kNameField, description);
    // Comes last, so that the host receives the actions of a report whose key, settings and name
    // are already in place.
    CreateActions();
}

TQV_Report::TQV_Report(TQV_Event* event, const QString& templatename)
    : TQV_Report(QUuid::createUuid(), templatename, QString(), event) {}

std::unique_ptr<TQV_Report> TQV_Report::CreateFromJson(TQV_Event* event, const QJsonObject& json) {
    // The members are read as the server's metadata spells them ("Report_data", "REPORT_DATA").
    const QString templ = JSONMemberIgnoringCase(json, QLatin1String("Reporttemplate")).toString();
    // Only the file name of the server's template is kept: "a/b.xml" becomes "b.xml", which
    // Document() then looks up through GetReportTemplatePath.
    auto report = std::make_unique<TQV_Report>(GetJSONGUID(json, QStringLiteral("Report_ID")),
                                               QFileInfo(templ).fileName(), QString(), event);
    // SetDBDataJson writes into the record directly instead of using SetEName, so taking over the
    // server's values does not mark the report as modified.
    report->SetDBDataJson(json);
    report->SetAuditDataJson(json);
    return report;
}

TQV_Report::~TQV_Report() {
    // Those watching the report let go of it while it is still whole.
    FLifetime.reset();
    for (IQVReportView* view : FViews)
        if (view->EReport() == this) view->SetEReport(nullptr);
    // The host holds plain pointers to these actions. They are withdrawn here because FActions
    // frees them right after this body.
    for (const auto& action : FActions)
        if (gReportHost != nullptr) gReportHost->RemoveReportAction(action.get());
}

void TQV_Report::CreateActions() {
    // FActions owns each action, while the host and the F...Action members only borrow it. The raw
    // pointer is taken before the move, which leaves the argument empty.
    auto add = [this](std::unique_ptr<QVContextAction> action) {
        QVContextAction* a = action.get();
        FActions.push_back(std::move(action));
        if (gReportHost != nullptr) gReportHost->AddReportAction(a);
        return a;
    };
    FRemoveAction = add(std::make_unique<QVRemoveReportAction>(this));
    FRenameAction = add(std::make_unique<QVRenameReportAction>(this));
    FEditAction = add(std::make_unique<QVEditReportAction>(this));
    FExportAction = add(std::make_unique<QVExportReportAction>(this));
    FSavePDFAction = add(std::make_unique<QVSavePDFReportAction>(this));
    FSendPDFAction = add(std::make_unique<QVSendPDFReportAction>(this));
}

// Both copies of the key change together, as GetRESTURI uses FGUID and GetDBData the one in the
// record. A list's GUID index is not updated here, so the key has to be set before AddReport, as
// ImportReport does.
void TQV_Report::SetEGUID(const QUuid& guid) {
    FGUID = guid;
    FReportData->SetEGUID(guid);
}

QString TQV_Report::ETemplate() const {
    return FTemplate.trimmed().isEmpty() ? kDefaultTemplate : FTemplate;
}

QString TQV_Report::EName() const {
    return FReportData->GetField(kNameField);
}

QString TQV_Report::ShownName(qint32 index) const {
    const QString name = EName();
    if (!name.trimmed().isEmpty()) return name;
    const TReportList* list = FEvent != nullptr ? FEvent->ReportList() : nullptr;
    // IndexOf walks the list, which is why a caller that is already walking it passes its index.
    // For a report outside the list the index stays -1.
    if (index < 0 && list != nullptr) index = list->IndexOf(this);
    // A report not yet in the list (a new one in its dialog) takes the place it will have.
    const qint32 place = index >= 0 ? index + 1 : (list != nullptr ? list->Count() + 1 : 1);
    // Index 2 shows as place 3. A report not yet in a list of four shows as 5, and one without an
    // event or a list as 1.
    return FormatText(LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QStringLiteral("UNNAMED_REPORT"),
                                     QStringLiteral("Report %d (no name)")),
                      {place});
}

void TQV_Report::SetEName(const QString& value) {
    FReportData->SetField(kNameField, value);
    // Before the server has the report, its creation carries the name anyway, so there is no
    // change to announce.
    if (!StoredOnServer()) return;
    if (IQVRESTClient* client = ReportRESTClient()) client->MarkModified(this);
}

report::TQV_Document* TQV_Report::Document() {
    if (!FDocument) {
        const QString templ = ETemplate();
        // An absolute template is opened where it lies; any other is looked up among the report
        // templates.
        const QString path = QFileInfo(templ).isAbsolute() ? templ : GetReportTemplatePath(templ);
        // If the constructor throws, FDocument stays empty and the next call tries again.
        FDocument = std::make_unique<report::TQV_Document>(this, path);
    }
    return FDocument.get();
}

void TQV_Report::ResetDocument() {
    // Pointers obtained from Document() end here.
    FDocument.reset();
}

void TQV_Report::SetView(IQVReportView* view) {
    if (view == nullptr) return;
    view->SetEReport(this);
    // The viewer is listed once, however often it is set, since ViewCount() serves to find reports
    // without a viewer and each entry is detached on removal.
    if (std::find(FViews.begin(), FViews.end(), view) == FViews.end()) FViews.push_back(view);
}

IQVReportView* TQV_Report::AddView() {
    // nullptr comes back both without a host and when the host has no viewer to give, so callers
    // test the result before running the report.
    IQVReportView* view = gReportHost != nullptr ? gReportHost->GetReportView() : nullptr;
    if (view == nullptr) return nullptr;
    SetView(view);
    view->UpdateCaption();
    return view;
}

void TQV_Report::RemoveView(IQVReportView* view) {
    // Only the list entry goes: the viewer itself is not told, and removing one that is not listed
    // does nothing.
    std::erase(FViews, view);
}

void TQV_Report::UpdateViewCaptions() {
    for (IQVReportView* view : FViews) view->UpdateCaption();
}

void TQV_Report::WriteReportXML(QIODevice& file) const {
    QByteArray head;
    head.reserve(128 + FTemplate.size());
    // The closing quote of each attribute is written by the piece that follows it, first guid="G,
    // then " template="T, then " description="N, then ">. This way the template can be left out
    // and the element stays well-formed.
    head += "<report guid=\"";
    head += GUIDToText36(FGUID).toLatin1();
    // The template travels with the report so that a report of another template keeps it.
    if (!FTemplate.trimmed().isEmpty()) {
        // This is the template as given, not ETemplate(): without one the attribute is missing and
        // the reader falls back to the default again, whereas GetDBData sends the default's name.
        head += "\" template=\"";
        head += XMLAttributeUTF8(FTemplate);
    }
    head += "\" description=\"";
    head += XMLAttributeUTF8(EName());
    head += "\">\n<report-data>\n";
    WriteReportBytes(file, head);
    FReportData->writexml(file);
    WriteReportBytes(file, "</report-data>\n</report>\n");
}

QString TQV_Report::GetReportXML() const {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    WriteReportXML(buf);
    QString text = QString::fromUtf8(buf.data());
    // Carriage returns go, so that the text has LF line ends whatever the record's writer puts
    // out.
    text.remove(u'\r');
    return text;
}

void TQV_Report::SaveReport(const QString& fname) const {
    TCheckedSaveFile file(fname);
    if (!file.Open()) throw EInOutError(file.ErrorString());
    WriteReportBytes(file.Device(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<quorvel-report>\n");
    WriteReportXML(file.Device());
    WriteReportBytes(file.Device(), "</quorvel-report>\n");
    // A failed write throws before this point, so Commit is reached only when the whole text has
    // been taken. Commit can fail in its turn, and that is raised as well.
    if (!file.Commit()) throw EInOutError(file.ErrorString());
}

void TQV_Report::ParseData(const QString& reportdata) {
    // The text is read into a record of its own first, so text that does not read leaves the
    // current settings untouched. The fields are then copied over one by one instead of exchanging
    // the records, because the current one also holds the key and the server address.
    TGenericDataSet read;
    read.LoadDefaults(QStringLiteral("REPORTDATA"));
    if (!ReadReportData(reportdata, read)) return;
    FReportData->Clear();
    for (const QString& name : read.GetFieldList()) FReportData->SetField(name, read.GetField(name));
}

void TQV_Report::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    // A record passed in is filled further and keeps its other fields; an empty pointer gets a new
    // one.
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    dbdata->SetField(QStringLiteral("Report_data"), GetReportXML());
    dbdata->SetField(QStringLiteral("Report_name"), EName());
    dbdata->SetField(QStringLiteral("Reporttemplate"), ETemplate());
    dbdata->SetField(QStringLiteral("Report_ID"), GUIDToText36(FReportData->EGUID()));
    dbdata->SetField(QStringLiteral("FK_event_ID"), GUIDToText36(ReportEventGUID(FEvent)));
}

void TQV_Report::SetDBDataJson(const QJsonObject& json) {
    FReportData->SetEGUID(GetJSONGUID(json, QStringLiteral("Report_ID")));
    // The settings have to come before the name: ParseData replaces all fields, RPT_NAME included,
    // and would undo a name set earlier.
    ParseData(JSONMemberIgnoringCase(json, QLatin1String("Report_data")).toString());
    // The name the server keeps beside the settings where it keeps one; else the name held in
    // the settings stands (a server without the member, or one that left it empty).
    if (const QJsonValue name = JSONMemberIgnoringCase(json, QLatin1String("Report_name")); name.isString())
        FReportData->SetField(kNameField, name.toString());
}

bool TQV_Report::SameRESTValue(const QString& member, const QJsonValue& a, const QJsonValue& b) const {
    if (!IsReportDataMember(member)) return false;
    const std::unique_ptr<TGenericDataSet> mine = ReportSettingsOf(a);
    const std::unique_ptr<TGenericDataSet> theirs = ReportSettingsOf(b);
    // Equal field counts plus every field of one found in the other mean the same set of fields,
    // so one loop is enough. As both sides start from the defaults, a text that omits a setting
    // equals one that spells out its default value. Text that does not read counts as different.
    if (!mine || !theirs || mine->FieldCount() != theirs->FieldCount()) return false;
    for (const QString& name : mine->GetFieldList())
        if (!theirs->ContainsField(name) || mine->GetField(name) != theirs->GetField(name)) return false;
    return true;
}

std::optional<QJsonValue> TQV_Report::MergeRESTParts(const QString& member, const QJsonValue& basemine,
                                                     const QJsonValue& mine, const QJsonValue& basetheirs,
                                                     const QJsonValue& theirs,
                                                     const std::function<bool(const TRESTPartQuestion&)>& ask) const {
    if (!IsReportDataMember(member)) return std::nullopt;
    // Each setting is a part.
    TValueParts parts[4];
    // The order is that of the arguments of MergeValueParts below: each side's base before its
    // current value, this user's pair before the other's.
    const QJsonValue* values[4] = {&basemine, &mine, &basetheirs, &theirs};
    for (int i = 0; i < 4; ++i) {
        const std::unique_ptr<TGenericDataSet> settings = ReportSettingsOf(*values[i]);
        // One text that does not read is enough to give up the merge by settings.
        if (!settings) return std::nullopt;
        QStringList names = settings->GetFieldList();
        // Sorting gives the four lists the same order of keys, whatever order each record returns.
        names.sort();
        for (const QString& name : std::as_const(names)) parts[i].append({name, settings->GetField(name)});
    }
    // The question is built only for a setting that clashes, with its caption and both values in
    // the words of the settings dialog. A true answer keeps this user's value, false takes the
    // other one.
    const TValueParts merged = MergeValueParts(parts[0], parts[1], parts[2], parts[3], [&ask](const TPartClash& c) {
        const TReportSettingWords words = ReportSettingWords(c.Key);
        const TRESTPartQuestion question{
            FormatText(ReportPartText("REPORT_SETTING_PART", "the setting \"%s\""), {words.Caption}),
            ReportValueWords(words, c.Mine), ReportValueWords(words, c.Theirs)};
        return ask(question) ? c.Mine : c.Theirs;
    });
    TGenericDataSet settings;
    for (const TValuePart& part : merged) settings.SetField(part.Key, part.Content);
    // The element as this program writes a report: the server's key and template, the name the
    // settings hold.
    const QString text = theirs.toString();
    const QString templ = ReportAttribute(text, QLatin1StringView("template"));
    // Put together as in WriteReportXML, each piece closing the quote before it. The description
    // is taken from the merged settings, so it agrees with the RPT_NAME field even when the name
    // itself was merged.
    QByteArray head = "<report guid=\"" + XMLAttributeUTF8(ReportAttribute(text, QLatin1StringView("guid")));
    if (!templ.trimmed().isEmpty()) head += "\" template=\"" + XMLAttributeUTF8(templ);
    head += "\" description=\"" + XMLAttributeUTF8(settings.GetField(kNameField)) + "\">\n<report-data>\n";
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    WriteReportBytes(buf, head);
    settings.writexml(buf);
    WriteReportBytes(buf, "</report-data>\n</report>\n");
    return QJsonValue(QString::fromUtf8(buf.data()).remove(u'\r'));
}

QString TQV_Report::RESTValueText(const QString& member, const QJsonValue& value) const {
    if (!IsReportDataMember(member)) return QString();
    const std::unique_ptr<TGenericDataSet> settings = ReportSettingsOf(value);
    if (!settings) return QString();
    const QString kind = settings->GetField(QStringLiteral("RPT_TYPE"));
    // Both values go into one arg() call, so a name that happens to contain "%2" is not filled in
    // itself.
    return QStringLiteral("%1 (%2)").arg(settings->GetField(kNameField),
                                         LocalizeString(QStringLiteral("DATA_TEXT"), kind, kind));
}

void TQV_Report::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

QString TQV_Report::GetRESTURI() const {
    // An address already held in the record takes precedence; the one composed from the event's
    // and the report's keys serves until then.
    if (!FReportData->ERESTURI().isEmpty()) return FReportData->ERESTURI();
    return QStringLiteral("Reports(FK_event_ID=%1,Report_ID=%2)")
        .arg(GUIDToODataLiteral(ReportEventGUID(FEvent)), GUIDToODataLiteral(FGUID));
}

void TQV_Report::SetRESTURI(const QString& uri) {
    FReportData->SetERESTURI(uri);
    FReportData->SetField(QStringLiteral("__resturi"), uri);
}

// ---- TReportList -------------------------------------------------------------------------------

TReportList::~TReportList() {
    // Freeing the members alone would leave the viewers open and the server client uninformed.
    Clear();
}

TQV_Report* TReportList::GetReport(qint32 index) const {
    return index >= 0 && index < Count() ? FReports[size_t(index)].get() : nullptr;
}

qint32 TReportList::IndexOf(const TQV_Report* report) const {
    for (qint32 i = 0; i < Count(); ++i)
        if (FReports[size_t(i)].get() == report) return i;
    return -1;
}

TQV_Report* TReportList::AddReport(std::unique_ptr<TQV_Report> report) {
    TQV_Report* result = report.get();
    FReports.push_back(std::move(report));
    if (IQVRESTClient* client = ReportRESTClient()) client->CreateRESTObject(result);
    // The key is read after the client has been handed the report. Inserting replaces an entry of
    // the same GUID, so the index then leads to the report added last.
    FReportMap.insert(result->EGUID(), result);
    return result;
}

TQV_Report* TReportList::AddReportInternal(const QUuid& guid, const QString& templatename,
                                           const QString& description) {
    auto report = std::make_unique<TQV_Report>(guid, templatename, description, FEvent);
    TQV_Report* result = report.get();
    // The index finds a report of the GUID: a list read from a file stays linear.
    if (FReportMap.contains(guid))
        for (auto& existing : FReports)
            if (existing->EGUID() == guid) {
                // The assignment frees the old report, so pointers to it end here, and the new one
                // takes over its place in the list.
                existing = std::move(report);
                // Without this the index would still point to the report just freed.
                FReportMap.insert(guid, result);
                return result;
            }
    return AddReport(std::move(report));
}

std::unique_ptr<TQV_Report> TReportList::RemoveReportInternal(TQV_Report* report) {
    const qint32 index = IndexOf(report);
    if (index < 0) return nullptr;
    // The viewers let go of the report first.
    QList<IQVReportView*> views;
    // Walked backwards because a viewer may leave FViews while it lets go of the report; the lower
    // indexes stay valid then.
    for (qint32 i = report->ViewCount() - 1; i >= 0; --i) {
        IQVReportView* view = report->View(i);
        if (view->EReport() == report) view->SetEReport(nullptr);
        views.append(view);
    }
    // Ownership moves out before the empty slot is erased, so the report pointer stays usable for
    // the steps below and for the caller.
    std::unique_ptr<TQV_Report> removed = std::move(FReports[size_t(index)]);
    FReports.erase(FReports.begin() + index);
    // The entry may already belong to another report of the same GUID and has to stay then.
    if (FReportMap.value(report->EGUID()) == report) FReportMap.remove(report->EGUID());
    if (IQVRESTClient* client = ReportRESTClient()) client->DeleteRESTObject(report);
    // The viewers were collected last first, so the reverse walk restores their order: A, B, C
    // were gathered as C, B, A and are handled as A, B, C.
    for (auto it = views.crbegin(); it != views.crend(); ++it) {
        IQVReportView* view = *it;
        report->RemoveView(view);
        // Count() no longer includes the removed report, so a shared viewer closes when the last
        // report goes.
        if (view->EMultiReportView() && Count() > 0) {
            // The shared viewer turns to the first report that has no viewer of its own (the
            // reports past the own pages share it), else to the first report.
            TQV_Report* next = FReports.front().get();
            for (const auto& r : FReports)
                if (r->ViewCount() == 0) {
                    next = r.get();
                    break;
                }
            next->SetView(view);
            view->ExecuteReport();
        } else if (gReportHost != nullptr) {
            gReportHost->CloseReportView(view);
        }
    }
    if (gReportHost != nullptr) gReportHost->UpdateReportLists();
    return removed;
}

void TReportList::Clear() {
    // As RemoveReportInternal from the last report to the first, but in one pass: the viewers
    // let go of their reports and close, none turns to another report that goes next, and the
    // report lists are refreshed once.
    IQVRESTClient* client = ReportRESTClient();
    QList<IQVReportView*> views;
    for (auto it = FReports.rbegin(); it != FReports.rend(); ++it) {
        TQV_Report* report = it->get();
        for (qint32 i = report->ViewCount() - 1; i >= 0; --i) {
            IQVReportView* view = report->View(i);
            if (view->EReport() == report) view->SetEReport(nullptr);
            report->RemoveView(view);
            // A viewer is noted once even if several reports list it, because CloseReportView
            // frees it and a second call would reach a freed object.
            if (!views.contains(view)) views.append(view);
        }
        if (client != nullptr) client->DeleteRESTObject(report);
    }
    // The index goes before the reports do, so it holds no pointer to a freed one.
    FReportMap.clear();
    // The reports go last first, as they were made.
    while (!FReports.empty()) FReports.pop_back();
    if (gReportHost != nullptr) {
        // By now the viewers have let go of their reports, so closing them touches none of the
        // freed ones.
        for (IQVReportView* view : std::as_const(views)) gReportHost->CloseReportView(view);
        if (!views.isEmpty()) gReportHost->UpdateReportLists();
    }
}

TQV_Report* TReportList::ImportReport(const QString& reportfile,
                                      const std::function<bool(const QString&)>& replace, QString& errormsg) {
    errormsg.clear();
    // Only a regular file within the bound: a named pipe would block, a device read without end.
    QByteArray bytes;
    if (ReadRegularFile(reportfile, MaxReportFileSize, bytes, errormsg) != TFileReadResult::Read) return nullptr;
    // The file is read completely before the list changes, so an error leaves the list as it was.
    std::unique_ptr<TQV_Report> read = ReadReportFileText(bytes, FEvent, errormsg);
    if (!read) return nullptr;
    // A report imported before: the stored one is replaced, or the copy becomes a report of
    // its own, so that two reports never share a key.
    if (TQV_Report* existing = GetReportByGuid(read->EGUID())) {
        // Without a replace function the answer counts as no, and the read report is added as a
        // copy.
        if (replace && replace(existing->EName())) {
            // The place is noted while the report is still in the list; afterwards IndexOf would
            // give -1.
            const qint32 index = IndexOf(existing);
            auto old = RemoveReportInternal(existing);
            TQV_Report* added = AddReport(std::move(read));
            // Back to the place of the replaced report.
            auto moved = std::move(FReports.back());
            FReports.pop_back();
            // In A, B, C a new B has index 1: removal leaves A, C, adding gives A, C, B, and the
            // last one moves back to give A, B, C. Only the owning pointer moves, so added and the
            // index entry stay valid; the minimum keeps the position inside the list.
            FReports.insert(FReports.begin() + std::min<qint32>(index, Count()), std::move(moved));
            return added;
        }
        // The new key is set before AddReport, so that the index and the server client see only
        // this one.
        read->SetEGUID(QUuid::createUuid());
    }
    return AddReport(std::move(read));
}

void TReportList::writexml(QIODevice& file) const {
    WriteReportBytes(file, "<reports>\n");
    for (const auto& report : FReports) report->WriteReportXML(file);
    WriteReportBytes(file, "</reports>\n");
}

QList<IQV_RESTObject*> TReportList::GetEntryList() const {
    QList<IQV_RESTObject*> list;
    for (const auto& report : FReports) list.append(report.get());
    return list;
}

void TReportList::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    // obj is left as it was when the value is no JSON object.
    if (!json.isObject()) return;
    // CreateFromJson has filled in the audit data by now, so StoredOnServer() can already answer
    // when AddReport passes the report to the client.
    TQV_Report* report = AddReport(TQV_Report::CreateFromJson(FEvent, json.toObject()));
    // The reports of an event being opened get their viewers once it is open; one another
    // user made comes without taking this user's page away.
    IQVDataServices* services = GetDataServices();
    const bool loading = services != nullptr && services->IsLoading();
    const bool syncing = services != nullptr && services->IsSyncing();
    // There are three cases: while loading no viewer is opened, during a synchronisation the host
    // decides how to show the report, and otherwise it gets a viewer and runs at once. Without a
    // host AddView gives nullptr and the report is only listed.
    if (!loading) {
        if (syncing && gReportHost != nullptr)
            gReportHost->ShowArrivedReport(report);
        else if (IQVReportView* view = report->AddView())
            view->ExecuteReport();
    }
    obj = report;
}

QString TReportList::GetRESTURI() const {
    return QStringLiteral("Reports?$filter=FK_event_ID eq ") + GUIDToODataLiteral(ReportEventGUID(FEvent));
}

void TReportList::NotifyUpdate() {
    IQVDataServices* services = GetDataServices();
    // While an event is loading its reports have yet to get their viewers, so there are no
    // captions to refresh.
    if (gReportHost == nullptr || (services != nullptr && services->IsLoading())) return;
    for (const auto& report : FReports)
        if (report->ViewCount() > 0) report->UpdateViewCaptions();
    gReportHost->UpdateReportLists();
}

void TReportList::Delete(IQV_RESTObject* obj) {
    // nullptr and objects of another class are ignored.
    auto* report = dynamic_cast<TQV_Report*>(obj);
    if (report == nullptr) return;
    // The server client frees the report.
    std::unique_ptr<TQV_Report> removed = RemoveReportInternal(report);
    (void)removed.release();
}

// ---- Report files ------------------------------------------------------------------------------

std::unique_ptr<TQV_Report> ReadReportFileText(const QByteArray& text, TQV_Event* event, QString& errormsg) {
    errormsg.clear();
    QXmlStreamReader reader(text);
    std::unique_ptr<TQV_Report> report;
    bool rootSeen = false;
    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            errormsg = QStringLiteral("Document type declarations are not accepted.");
            return nullptr;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        // The first element has to be the root of a report file; this is settled before anything
        // else is taken from the text.
        if (!rootSeen) {
            rootSeen = true;
            if (!IsElement(reader, QLatin1StringView("quorvel-report"))) {
                errormsg = QStringLiteral("The file is no report file (root element \"%1\").")
                               .arg(reader.name().toString().left(64));
                return nullptr;
            }
            continue;
        }
        // Only the first report counts. Later ones and unknown elements are skipped with all their
        // content, so a "report" nested in an unknown element is not picked up.
        if (report || !IsElement(reader, QLatin1StringView("report"))) {
            reader.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes attribs = reader.attributes();
        const QString guidtext = attribs.value(QLatin1StringView("guid")).toString().trimmed();
        const QUuid guid = IsGUIDText(guidtext) ? FieldTextToGUID(guidtext) : QUuid();
        // This covers a missing or malformed GUID and also a well-formed one that is null, since
        // the list's index and the server address need a real key.
        if (guid.isNull()) {
            errormsg = QStringLiteral("The report has no valid \"guid\".");
            return nullptr;
        }
        QString templ = attribs.value(QLatin1StringView("template")).toString();
        report = std::make_unique<TQV_Report>(guid, templ, attribs.value(QLatin1StringView("description")).toString(),
                                              event);
        // Stays within the report element and ends at its end tag. It needs ReadXMLFields to stop
        // at the end of its own element, as skipCurrentElement does; otherwise the elements after
        // it would be misread.
        while (reader.readNextStartElement()) {
            if (IsElement(reader, QLatin1StringView("report-data")))
                report->FReportData->ReadXMLFields(reader);
            else
                reader.skipCurrentElement();
        }
    }
    // Tested after the loop, so damage behind a complete report element still rejects the file,
    // and the report built so far is freed.
    if (reader.hasError()) {
        errormsg = QStringLiteral("Line %1, column %2: %3")
                       .arg(reader.lineNumber())
                       .arg(reader.columnNumber())
                       .arg(reader.errorString());
        return nullptr;
    }
    if (!report) errormsg = QStringLiteral("The file holds no report.");
    return report;
}

} // namespace qv
