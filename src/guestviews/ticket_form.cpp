/*
 * Runs a dockable window for ticket jobs: guests are checked in two trees, one for printing and
 * one for mailing, and their tickets are numbered and then printed, marked as printed or mailed.
 * One report object holds the ticket settings and the key list of the current job; the settings
 * come from the shell's user ini and go back there once the settings dialog is accepted. The three
 * jobs start in StartJob, which collects the guests and asks for confirmation, then number the
 * tickets, then produce the output and refresh the tree. StartJob also notes each guest's key, so
 * that later steps can tell whether a guest is still in the event.
 */
#include "guestviews/ticket_form.h"

#include "cards/ui/ticket_config_dialog.h"
#include "controls/action_command.h"
#include "controls/kept_command_keys.h"
#include "controls/action_localization.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field_ticketsel.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/ticketing.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/event_log.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/work_under_way.h"
#include "plan/guest.h"
#include "reports/report_list.h"
#include "reports/report_output.h"
#include "reports/ui/report_printing.h"
#include "server/mail_config.h"
#include "server/mail_template.h"
#include "server/http_client.h"
#include "server/rest_object.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QTreeView>
#include <QVBoxLayout>

#include <chrono>
#include <functional>

namespace qv {

namespace {

const QString kTicketingSection = QStringLiteral("Ticketing Settings");
const QString kBarcodeSection = QStringLiteral("Barcode Settings");
const QString kTicketFormId = QStringLiteral("TICKETING");
const QString kKeyList = QStringLiteral("RPTSEL_TICKETSEL");
const QString kCardLayout = QStringLiteral("RPT_CARDLAYOUT_SEL");
const QString kOrientation = QStringLiteral("CARD_PRINTERORIENT");
const QString kBarcodeType = QStringLiteral("TCK_BARCODE_TYPE");
const QString kBarcodeData = QStringLiteral("TCK_BARCODE_DATA");
const QString kAutoEscort = QStringLiteral("TCK_AUTOSELECT_ESCORT");
const QString kAutoGroup = QStringLiteral("TCK_AUTOSELECT_GROUP");
const QString kMultipleJobs = QStringLiteral("TCK_MULTIPLE_PRINTJOBS");
const QString kShowPrintDialog = QStringLiteral("TCK_SHOWPRINTDIALOG");
const QString kShowCommentPrompt = QStringLiteral("TCK_SHOWCOMMENTPROMPT");
const QString kShowTicketInfo = QStringLiteral("TCK_SHOWTICKETINFO");

// The persisted Boolean settings: field, key and the default when the field holds no Boolean.
struct TBoolSetting {
    // The name in the report's data set and the name in the ini section differ, so a new setting
    // needs both.
    const char* field;
    const char* key;
    bool def;
};
// LoadTicketingSettings and SaveTicketingSettings both walk this table, so a row added here is
// loaded and stored without further code. The field names repeat the text of constants above, such
// as kMultipleJobs, through which the jobs read the values; the two spellings must stay the same.
constexpr TBoolSetting kBoolSettings[] = {
    {"TCK_AUTOSELECT_ESCORT", "AutoSelectEscort", true},
    {"TCK_AUTOSELECT_GROUP", "AutoSelectGroup", true},
    {"TCK_MULTIPLE_PRINTJOBS", "MultiplePrintJobs", false},
    {"TCK_SHOWPRINTDIALOG", "ShowPrintDialog", false},
    {"TCK_SHOWPRINTCONFIRMATION", "ShowPrintConfirmation", true},
    {"TCK_SHOWCOMMENTPROMPT", "ShowCommentPrompt", true},
};

// The settings store: the shell's user settings (server-backed while online).
TCustomIniFile* SettingsStore() {
    // The result may be null: loading then keeps the defaults and saving does nothing.
    IQVWindowShell* shell = WindowShell();
    return shell ? shell->UserIni() : nullptr;
}

// Each caller decides what a text that is no Boolean means for it: the automatic selections pass
// true, the print options pass false.
bool BoolField(const TGenericDataSet& data, const QString& field, bool def) {
    return StrToBoolDefault(data.GetField(field), def);
}

QString BoolText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Case is ignored, and any other text, an empty one included, leaves the orientation to the report
// description: "landscape" gives Landscape, "auto" gives AsDescription.
TReportOrientation OrientationOf(const QString& text) {
    if (text.compare(QLatin1String("PORTRAIT"), Qt::CaseInsensitive) == 0) return TReportOrientation::Portrait;
    if (text.compare(QLatin1String("LANDSCAPE"), Qt::CaseInsensitive) == 0) return TReportOrientation::Landscape;
    return TReportOrientation::AsDescription;
}

QString TicketId(const TQV_Guest* guest) {
    return guest->GetFieldValue(QStringLiteral("TICKET_ID"));
}

} // namespace

// Declared outside the unnamed namespace, so it can be called from other units too. The arguments
// are filled in after the text was looked up, so a translated text has to take the same arguments
// as defaultText.
void LogTicketLine(const QString& key, const QString& defaultText, const QVariantList& args) {
    AppendEventLog(QStringLiteral("TICKETING"),
                   FormatText(LocalizeText(QStringLiteral("LOG_MESSAGES"), key, defaultText), args));
}

namespace {

// The end of a ticket job, in the event's ticket log and in the status line, so that the status
// line never goes on telling what an earlier job did.
void SayTicketJobEnd(const QString& key, const QString& defaultText, const QVariantList& args) {
    // Formatted once and used twice, so that the log and the status line carry the same words.
    // Without a shell only the log gets the line.
    const QString line = FormatText(LocalizeText(QStringLiteral("LOG_MESSAGES"), key, defaultText), args);
    AppendEventLog(QStringLiteral("TICKETING"), line);
    if (IQVWindowShell* shell = WindowShell()) shell->ShowStatusText(line);
}

} // namespace

// ---- Creation ------------------------------------------------------------------------------

TQVTicketForm::TQVTicketForm(QWidget* parent) : TDockableForm(TDockKind::Other, QString(), parent) {
    setObjectName(QStringLiteral("TicketForm"));
    FormCreate();
}

TQVTicketForm::~TQVTicketForm() {
    // The trees go with the form before the report they may show.
    delete FContent;
    // The frame was a child of FContent and is gone with it. With fdynform cleared, TreeOfField
    // answers null to a call that still comes in while the rest of the form is torn down.
    FContent = nullptr;
    fdynform = nullptr;
}

// The order counts: the actions must exist before the frame is given them, the frame must be built
// before it has trees, and the report must exist before LoadTicketingSettings, which writes into
// it without a check and then passes the automatic selection on to the trees.
void TQVTicketForm::FormCreate() {
    if (IQVWindowShell* shell = WindowShell(); shell && shell->DialogParent()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, shell->DialogParent()->palette().color(QPalette::Window));
        setPalette(pal);
    }
    FCaptionID = kTicketFormId;
    CreateActions();
    FContent = new QWidget(this);
    auto* layout = new QVBoxLayout(FContent);
    layout->setContentsMargins(0, 0, 0, 0);
    fdynform = new TdynamicFrame(FContent);
    fdynform->setObjectName(QStringLiteral("TicketingFrame"));
    fdynform->SetCustomActions(FActions);
    layout->addWidget(fdynform);
    setWidget(FContent);
    BuildTicketForm();
    EnsureTicketReport();
    LoadTicketingSettings();
}

// UpdateFormUIL calls this again for new texts, so it starts by detaching the data set and loading
// the form description anew. Tree pointers should not be kept across the call; fetch them again
// with PrintTree or MailTree.
void TQVTicketForm::BuildTicketForm() {
    fdynform->SetDataSet(nullptr);
    fdynform->LoadForm2(kTicketFormId);
    fdynform->BuildForm();
    fdynform->FitSize();
    fdynform->move(0, 0);
    // The minimum size is capped at 640 by 400 so that a large form can still be made smaller, and
    // the resize never shrinks the window. With a fitted size of 900 by 350 the minimum is 640 by
    // 350, and a window of 700 by 500 becomes 900 by 500.
    const QSize fitted = fdynform->MaxSize() + QSize(4, 4);
    FContent->setMinimumSize(QSize(std::min(fitted.width(), 640), std::min(fitted.height(), 400)));
    resize(fitted.expandedTo(size()));
    fdynform->ApplyAnchors();
    const QString caption = LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID);
    setWindowTitle(caption);
    UpdateActions();
}

// New texts need a second build of the form. What the user has set (the four search fields, the
// two automatic selections and the search string of each tree) is therefore read before the build
// and written back after it, to trees that are looked up afresh.
void TQVTicketForm::UpdateFormUIL() {
    LocalizeActionList(FActions, nullptr);
    const bool escort = EAutoSelectEscort();
    const bool group = EAutoSelectGroup();
    const QString printSearch = PrintTree() ? PrintTree()->ESelString() : QString();
    const QString mailSearch = MailTree() ? MailTree()->ESelString() : QString();
    const QStringList patterns{QStringLiteral("GROUP"), QStringLiteral("NAME"), QStringLiteral("MAIL_GROUP"),
                               QStringLiteral("MAIL_NAME")};
    QStringList values;
    for (const QString& fid : patterns) values.append(fdynform->LocalFormData()->GetField(fid));
    BuildTicketForm();
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        fdynform->LocalFormData()->SetField(patterns[i], values[i]);
        fdynform->updatefield(patterns[i], true);
    }
    SetEAutoSelectEscort(escort);
    SetEAutoSelectGroup(group);
    if (TTicketSelFrame* tree = PrintTree()) tree->SetESelString(printSearch);
    if (TTicketSelFrame* tree = MailTree()) tree->SetESelString(mailSearch);
}

void TQVTicketForm::showEvent(QShowEvent* event) {
    TDockableForm::showEvent(event);
    // Both pages show their current search, and with it the guests in the order of their names.
    FIND_GUESTExecute();
    MAIL_FIND_GUESTExecute();
    // Comes after the searches, because the rules for printing and mailing ask the trees for their
    // counts.
    UpdateActions();
}

// The name serves as the first text, as the object name that FindTicketAction looks for and as the
// key of the command. Without execute nothing is connected here, and without update the enabled
// state is left to the caller. The form is the parent and so deletes the action.
QAction* TQVTicketForm::AddTicketAction(const QString& name, std::function<void()> execute,
                                        std::function<void(QAction*)> update, TCommandKind kind) {
    auto* action = new QAction(name, this);
    action->setObjectName(name);
    action->setProperty("qvCategory", QStringLiteral("Ticketing"));
    if (execute) ConnectCommand(action, kind, this, [execute = std::move(execute)] { execute(); });
    if (update) {
        // The rule runs in the shell's update pass and whenever a job of the window ends.
        if (IQVWindowShell* shell = WindowShell()) shell->SetActionUpdate(action, update);
        // The move must stay behind the call to the shell, which needs the function while it is
        // still whole.
        FUpdates.emplace_back(action, std::move(update));
    }
    FActions.append(action);
    // An action's shortcut works in a window only when the action has been added to one of its
    // widgets, so being in FActions is not enough.
    addAction(action);
    return action;
}

void TQVTicketForm::CreateActions() {
    // One rule serves printing, the comment prompt and the ticket information, since all three
    // work on the tickets checked in the print tree. PRINTMARK_TICKETSEL stays enabled instead and
    // leaves the empty case to StartJob, which tells the user that no ticket is checked.
    const auto printCount = [this](QAction* a) { PRINT_TICKETSELUpdate(a); };
    // Group and name make up one search, so both find actions of a page run the same method.
    AddTicketAction(QStringLiteral("FIND_GUEST"), [this] { FIND_GUESTExecute(); });
    AddTicketAction(QStringLiteral("FIND_GROUP"), [this] { FIND_GUESTExecute(); });
    AddTicketAction(QStringLiteral("MAIL_FIND_GUEST"), [this] { MAIL_FIND_GUESTExecute(); });
    AddTicketAction(QStringLiteral("MAIL_FIND_GROUP"), [this] { MAIL_FIND_GUESTExecute(); });
    // The tickets carry the guests' data with what is being typed.
    constexpr TCommandKind takes = TCommandKind::TakesEvent;
    AddTicketAction(QStringLiteral("PRINT_TICKETSEL"), [this] { PRINT_TICKETSELExecute(); }, printCount, takes);
    AddTicketAction(QStringLiteral("PRINTMARK_TICKETSEL"), [this] { PRINTMARK_TICKETSELExecute(); },
                    [](QAction* a) { a->setEnabled(true); }, takes);
    AddTicketAction(QStringLiteral("EMAIL_TICKETSEL"), [this] { EMAIL_TICKETSELExecute(); },
                    [this](QAction* a) { EMAIL_TICKETSELUpdate(a); }, takes);
    AddTicketAction(QStringLiteral("PROMPT_TICKETCOMMENT"), [this] { PROMPT_TICKETCOMMENTExecute(); }, printCount);
    AddTicketAction(QStringLiteral("PROMPT_TICKETINFO"), [this] { PROMPT_TICKETINFOExecute(); }, printCount);
    // This action and the next mirror the tree frame's own actions: the frame decides when they
    // are enabled, and triggering them triggers the frame's action. Without a print tree they are
    // disabled.
    AddTicketAction(QStringLiteral("CHECKSELECTED"), [this] { CHECKSELECTEDExecute(); }, [this](QAction* a) {
        QAction* own = PrintTree() ? PrintTree()->FindFrameAction(QStringLiteral("CHECKSELECTED")) : nullptr;
        a->setEnabled(own && own->isEnabled());
    });
    AddTicketAction(QStringLiteral("UNCHECKSELECTED"), [this] { UNCHECKSELECTEDExecute(); }, [this](QAction* a) {
        QAction* own = PrintTree() ? PrintTree()->FindFrameAction(QStringLiteral("UNCHECKSELECTED")) : nullptr;
        a->setEnabled(own && own->isEnabled());
    });
    AddTicketAction(QStringLiteral("SELECT_ALL_UNPRINTED"), [this] { SELECT_ALL_UNPRINTEDExecute(); });
    // The main window's TICKETING_CONFIG does this work.
    QAction* configure = AddTicketAction(QStringLiteral("CONFIGURE_TICKETING"), {});
    configure->setEnabled(false);
    LocalizeActionList(FActions, nullptr);
}

// Case is ignored; a name that no action bears gives null.
QAction* TQVTicketForm::FindTicketAction(const QString& name) const {
    for (QAction* action : FActions)
        if (action->objectName().compare(name, Qt::CaseInsensitive) == 0) return action;
    return nullptr;
}

// Applies the same rules that the shell was given, but at once, for moments when the counts have
// just changed: after a build, on showing the window and at the end of a job.
void TQVTicketForm::UpdateActions() {
    for (auto& [action, update] : FUpdates) update(action);
}

// ---- Trees and search ----------------------------------------------------------------------

TTicketSelFrame* TQVTicketForm::TreeOfField(const QString& fid) const {
    // Null comes back when the frame is gone, the field is missing, the field is of another type
    // or it has no tree yet; dynamic_cast passes a null field on as null. The form description
    // decides which fields there are, so callers have to expect it.
    TFormField* field = fdynform ? fdynform->GetField(fid) : nullptr;
    auto* ticketsel = dynamic_cast<TFormField_TicketSel*>(field);
    return ticketsel ? ticketsel->Frame() : nullptr;
}

TTicketSelFrame* TQVTicketForm::PrintTree() const {
    return TreeOfField(QStringLiteral("SELTICKETS"));
}

TTicketSelFrame* TQVTicketForm::MailTree() const {
    return TreeOfField(QStringLiteral("MAIL_SELTICKETS"));
}

// The print tree answers for both trees, because the setter writes the same value to each. Without
// a print tree the answer is false.
bool TQVTicketForm::EAutoSelectGroup() const {
    return PrintTree() && PrintTree()->AutoSelectGroup();
}

void TQVTicketForm::SetEAutoSelectGroup(bool value) {
    for (TTicketSelFrame* tree : {PrintTree(), MailTree()})
        if (tree) tree->SetAutoSelectGroup(value);
}

bool TQVTicketForm::EAutoSelectEscort() const {
    return PrintTree() && PrintTree()->AutoSelectEscort();
}

void TQVTicketForm::SetEAutoSelectEscort(bool value) {
    for (TTicketSelFrame* tree : {PrintTree(), MailTree()})
        if (tree) tree->SetAutoSelectEscort(value);
}

// The search goes to the tree as one text, group and name with a bar between them: "Staff" and
// "Mi" give "Staff|Mi", and two empty fields give just "|". A form without this tree is left as it
// is.
void TQVTicketForm::SetSearchFrom(const QString& treefield, const QString& groupfield, const QString& namefield) {
    if (!TreeOfField(treefield)) return;
    TGenericDataSet* data = fdynform->LocalFormData();
    data->SetField(treefield, data->GetField(groupfield) + u'|' + data->GetField(namefield));
    fdynform->updatefield(treefield, true);
}

void TQVTicketForm::FIND_GUESTExecute() {
    SetSearchFrom(QStringLiteral("SELTICKETS"), QStringLiteral("GROUP"), QStringLiteral("NAME"));
}

void TQVTicketForm::MAIL_FIND_GUESTExecute() {
    SetSearchFrom(QStringLiteral("MAIL_SELTICKETS"), QStringLiteral("MAIL_GROUP"), QStringLiteral("MAIL_NAME"));
}

// The tree's frame owns the work. This method and the two after it only pass the command on, and
// do nothing when the tree or its action is missing.
void TQVTicketForm::CHECKSELECTEDExecute() {
    if (QAction* own = PrintTree() ? PrintTree()->FindFrameAction(QStringLiteral("CHECKSELECTED")) : nullptr)
        own->trigger();
}

void TQVTicketForm::UNCHECKSELECTEDExecute() {
    if (QAction* own = PrintTree() ? PrintTree()->FindFrameAction(QStringLiteral("UNCHECKSELECTED")) : nullptr)
        own->trigger();
}

void TQVTicketForm::SELECT_ALL_UNPRINTEDExecute() {
    if (QAction* own = PrintTree() ? PrintTree()->FindFrameAction(QStringLiteral("SELECT_ALL_UNPRINTED")) : nullptr)
        own->trigger();
}

void TQVTicketForm::PRINT_TICKETSELUpdate(QAction* action) const {
    action->setEnabled(PrintTree() && PrintTree()->GetTicketSelCount() > 0);
}

void TQVTicketForm::EMAIL_TICKETSELUpdate(QAction* action) const {
    action->setEnabled(MailTree() && MailTree()->GetTicketSelCount() > 0);
}

// ---- Event, report and settings ------------------------------------------------------------

TQV_Event* TQVTicketForm::CurrentEvent() const {
    // Asked from the shell on each call and not kept, so that a newly opened event is seen at
    // once. Null means that there is no shell or no event.
    IQVWindowShell* shell = WindowShell();
    return shell ? shell->EventData() : nullptr;
}

// Makes the report on the first call and a new one when the shell's event is another object than
// the report's; otherwise the report stays with its settings. FTicketReport is set after this call
// even when no event is open.
void TQVTicketForm::EnsureTicketReport() {
    TQV_Event* event = CurrentEvent();
    if (FTicketReport && FTicketReport->Event() == event) return;
    auto report = std::make_unique<TQV_Report>(QUuid::createUuid(),
                                               GetReportTemplatePath(QStringLiteral("process_tickets.xml")),
                                               QStringLiteral("Ticket Report"), event);
    // The ticket settings a user starts with (the shipped ticket layout) over the report's own.
    report->FReportData->LoadDefaults(QStringLiteral("TICKETDATA"));
    // Another event was opened: the settings go on with the new event's report.
    if (FTicketReport) report->FReportData->Assign(FTicketReport->FReportData.get());
    // Replaced last, since the old report is the source of the Assign above.
    FTicketReport = std::move(report);
}

// Needs FTicketReport. What the report already holds serves as the default, so an entry missing
// from the ini leaves the report's own value in force.
void TQVTicketForm::LoadTicketingSettings() {
    TGenericDataSet& data = *FTicketReport->FReportData;
    TCustomIniFile* ini = SettingsStore();
    // Three levels decide a Boolean: the ini entry, then the value the report has now, then the
    // table's default. The report's values are gathered here first, to be handed to the ini as
    // defaults below.
    bool current[std::size(kBoolSettings)];
    for (size_t i = 0; i < std::size(kBoolSettings); ++i)
        current[i] = BoolField(data, QLatin1String(kBoolSettings[i].field), kBoolSettings[i].def);
    // Without a settings store this hands back the default, so the steps below need no second
    // path.
    const auto read = [ini](const QString& section, const QString& key, const QString& def) {
        return ini ? ini->ReadString(section, key, def) : def;
    };
    data.SetField(kBarcodeType, read(kBarcodeSection, QStringLiteral("BarcodeType"), QStringLiteral("QRCode")));
    // The code's content defaults to the report's own value (from the program's report
    // defaults, like every other report setting). The settings dialog has no field for it, so a
    // stored empty text is no choice of the user's but what earlier versions wrote: it counts as
    // unset, or every ticket would print without a code.
    const QString barcodeData = read(kBarcodeSection, QStringLiteral("BarcodeData"), QString());
    if (!barcodeData.trimmed().isEmpty()) data.SetField(kBarcodeData, barcodeData);
    for (size_t i = 0; i < std::size(kBoolSettings); ++i) {
        const bool value = ini ? ini->ReadBool(kTicketingSection, QLatin1String(kBoolSettings[i].key), current[i])
                               : current[i];
        data.SetField(QLatin1String(kBoolSettings[i].field), BoolText(value));
    }
    // An empty stored layout is what earlier versions saved when nobody had chosen one: it
    // counts as unset, so the default layout stays.
    const QString layout = read(kTicketingSection, QStringLiteral("TicketCardLayout"), QString());
    if (!layout.trimmed().isEmpty()) data.SetField(kCardLayout, layout);
    // An empty stored text needs no guard here: OrientationOf reads it as the orientation of the
    // report description.
    data.SetField(kOrientation,
                  read(kTicketingSection, QStringLiteral("TicketPrintOrient"), data.GetField(kOrientation)));
    // The trees keep the two switches themselves, so they have to be told once the report has its
    // final values.
    SetEAutoSelectEscort(BoolField(data, kAutoEscort, true));
    SetEAutoSelectGroup(BoolField(data, kAutoGroup, true));
}

void TQVTicketForm::SaveTicketingSettings() {
    TCustomIniFile* ini = SettingsStore();
    if (!ini || !FTicketReport) return;
    const TGenericDataSet& data = *FTicketReport->FReportData;
    StoreSettingsOrSay(*ini, [ini, &data] {
        // Loading has put 1 or 0 into each of these fields, so the fallback false counts only for
        // a field that was given some other text since.
        for (const TBoolSetting& s : kBoolSettings)
            ini->WriteBool(kTicketingSection, QLatin1String(s.key), BoolField(data, QLatin1String(s.field), false));
        ini->WriteString(kTicketingSection, QStringLiteral("TicketCardLayout"), data.GetField(kCardLayout));
        ini->WriteString(kTicketingSection, QStringLiteral("TicketPrintOrient"), data.GetField(kOrientation));
        ini->WriteString(kBarcodeSection, QStringLiteral("BarcodeType"), data.GetField(kBarcodeType));
        ini->WriteString(kBarcodeSection, QStringLiteral("BarcodeData"), data.GetField(kBarcodeData));
        ini->UpdateFile();
    });
}

// The dialog works on the report object itself, so the new values are read back from there, passed
// on to both trees and then stored. With any other result than Accepted neither the trees nor the
// store are touched.
int TQVTicketForm::ShowTicketingConfig() {
    EnsureTicketReport();
    const int result = ShowTicketConfigDialog(FTicketReport.get());
    if (result == QDialog::Accepted) {
        const TGenericDataSet& data = *FTicketReport->FReportData;
        SetEAutoSelectGroup(BoolField(data, kAutoGroup, true));
        SetEAutoSelectEscort(BoolField(data, kAutoEscort, true));
        SaveTicketingSettings();
    }
    return result;
}

// The numbering reads 0 as "no number", which makes it the answer when there is no event or no
// ticketing.
int TQVTicketForm::GetNextTicketNumber() {
    TQV_Event* event = CurrentEvent();
    return event && event->Ticketing() ? event->Ticketing()->GetNextTicketNumber() : 0;
}

// A printer set in FPrinter goes first. Otherwise one printer is made at the first need and kept,
// so that a choice made in the print dialog for one ticket still holds for the tickets printed
// after it without a dialog. The form keeps its own printer; callers must not delete it.
QPrinter* TQVTicketForm::Printer() {
    if (FPrinter) return FPrinter;
    if (!FOwnPrinter) FOwnPrinter = std::make_unique<QPrinter>();
    return FOwnPrinter.get();
}

QString TQVTicketForm::LastKeyList() const {
    return FTicketReport ? FTicketReport->FReportData->GetField(kKeyList) : QString();
}

// With an output file set, its path stands for the printer. Ask after the output, as the jobs do,
// because the print dialog may have changed the choice.
QString TQVTicketForm::PrinterName() {
    QPrinter* printer = Printer();
    if (!printer->outputFileName().isEmpty()) return QDir::toNativeSeparators(printer->outputFileName());
    return printer->printerName();
}

// ---- Jobs ----------------------------------------------------------------------------------

void TQVTicketForm::TakeJobGuests(const QList<TQV_Guest*>& guests) {
    // Call this while the guests are known to exist, before a prompt or a mail lets other events
    // run: the keys are read from the guests here and only looked up by address later. The keys of
    // the job before are dropped.
    FJobKeys.clear();
    for (const TQV_Guest* guest : guests) FJobKeys.insert(guest, guest->EGUID());
}

// The pointer serves only as a value to look up and compare and is never followed, so a deleted
// guest may be asked about. The guest found by its key must also sit at the same address: if the
// event now holds another object under that key, the old pointer counts as gone.
bool TQVTicketForm::IsLive(const TQV_Guest* guest) const {
    TQV_Event* event = CurrentEvent();
    TGuestList* list = event ? event->GuestList() : nullptr;
    if (!list) return false;
    // The key taken at the job's start finds the guest without touching it (it may be gone).
    const QUuid key = FJobKeys.value(guest);
    if (!key.isNull()) return list->GuestFromGUID(key) == guest;
    // A guest without a noted key, or whose key is null, is looked for by its address, one by one.
    for (qint32 i = 0; i < list->Count(); ++i)
        if (list->GetGuest(i) == guest) return true;
    return false;
}

// Keeps the order of the guests and logs only when some were dropped: of 5 guests with 3 still
// there, the log tells of 2. A caller that goes on with the returned list does not get the same
// guests reported again.
QList<TQV_Guest*> TQVTicketForm::LiveGuests(const QList<TQV_Guest*>& guests) const {
    QList<TQV_Guest*> out;
    for (TQV_Guest* guest : guests)
        if (IsLive(guest)) out.append(guest);
    if (out.size() < guests.size())
        LogTicketLine(QStringLiteral("TICKET_GUESTS_GONE"), QStringLiteral("%d guests of the job were deleted meanwhile and were skipped."),
                      {int(guests.size() - out.size())});
    return out;
}

bool TQVTicketForm::StartJob(TTicketSelFrame* tree, const QString& promptid, const QString& startkey,
                             const QString& startdefault, QList<TQV_Guest*>& guests) {
    // True means that the user has confirmed. The list then holds the guests still in the event,
    // which may be fewer than the number asked about, or none. After a refusal the list is empty.
    guests.clear();
    if (!tree) return false;
    // A job with no ticket checked says so: it has nothing to print, mark or mail.
    if (tree->GetTicketGuests(guests) == 0) {
        ShowInformationFmt(promptid + QStringLiteral("_NONE"));
        return false;
    }
    // Taken before the question is shown, since the event may change while it is open; LiveGuests
    // needs these keys afterwards.
    TakeJobGuests(guests);
    // During the question and the job the tree shows just the tickets concerned. A refusal is
    // followed by UpdateSelection here; after a confirmed job the caller has to call it.
    tree->ShowOnlyTicketGuests();
    const int count = int(guests.size());
    // The count picks the text: for TICKETS_PRINTING one ticket asks TICKETS_PRINTING_SINGLE and
    // seven ask TICKETS_PRINTING_MULTI. With the _NONE text above, a new kind of job needs three
    // prompts.
    const QString id = promptid + (count == 1 ? QStringLiteral("_SINGLE") : QStringLiteral("_MULTI"));
    if (AskOkCancel(id, {count}) != mrOk) {
        guests.clear();
        tree->UpdateSelection();
        return false;
    }
    LogTicketLine(startkey, startdefault, {count});
    guests = LiveGuests(guests);
    return true;
}

// Guests that already have a number keep it, so printing a ticket again does not renumber it.
// Having nothing to number, or no event, counts as success. On false the numbers were taken back
// and the user has been told, so the caller only has to stop.
bool TQVTicketForm::NumberTickets(const QList<TQV_Guest*>& guests) {
    TQV_Event* event = CurrentEvent();
    const QList<TQV_Guest*> unnumbered = Unnumbered(guests);
    if (!event || unnumbered.isEmpty()) return true;
    const qint32 last = LastTicketNumber();
    // Ticketing() needs no check here: without it Unnumbered gives an empty list and the method
    // has already returned.
    const bool numbered = event->Ticketing()->NumberTickets({unnumbered.cbegin(), unnumbered.cend()});
    event->SetModified(true);
    if (numbered) return true;
    TakeBackNumbers(unnumbered, last);
    LogTicketLine(QStringLiteral("TICKET_NUMBERS_UNCHECKED"),
                  QStringLiteral("The server's ticket numbers could not be read: no ticket was numbered, printed or mailed."), {});
    ShowErrorFmt(QStringLiteral("TICKET_NUMBERS_UNCHECKED"), {});
    return false;
}

// A number of 0 means that the guest has none yet. The print job takes this list before numbering,
// because afterwards nothing would show which numbers the job itself gave.
QList<TQV_Guest*> TQVTicketForm::Unnumbered(const QList<TQV_Guest*>& guests) const {
    TQV_Event* event = CurrentEvent();
    QList<TQV_Guest*> out;
    if (!event || !event->Ticketing()) return out;
    for (TQV_Guest* guest : guests)
        if (event->Ticketing()->GetTicketNumber(guest) == 0) out.append(guest);
    return out;
}

qint32 TQVTicketForm::LastTicketNumber() const {
    TQV_Event* event = CurrentEvent();
    return event && event->Ticketing() ? event->Ticketing()->LastTicketNumber() : 0;
}

// Both arguments describe the state before the numbering: the guests that had no number then, and
// what LastTicketNumber gave then. Guests deleted since are left out, as their pointers must not
// be passed on.
void TQVTicketForm::TakeBackNumbers(const QList<TQV_Guest*>& guests, qint32 last) {
    TQV_Event* event = CurrentEvent();
    if (!event || !event->Ticketing()) return;
    QList<const TQV_Guest*> live;
    for (TQV_Guest* guest : guests)
        if (IsLive(guest)) live.append(guest);
    event->Ticketing()->TakeBackTicketNumbers(live, last);
}

// Numbers first and then joins the guests' keys with commas, in the order of the list. An empty
// result means that the numbering failed or that no guest has a key; the jobs then produce no
// output.
QString TQVTicketForm::NumberAndKeyList(const QList<TQV_Guest*>& guests) {
    if (!NumberTickets(guests)) return {};
    QStringList keys;
    for (TQV_Guest* guest : guests)
        if (!guest->EGUID().isNull()) keys.append(guest->EKey());
    return keys.join(u',');
}

// Runs the report for the given keys and sends its pages to the printer. There are two kinds of
// false, told apart by cancelled: an error has been logged and shown, while a cancel in the dialog
// is silent here and left to the caller to tell.
bool TQVTicketForm::PrintTickets(const QString& keys, bool silent, bool& cancelled) {
    cancelled = false;
    EnsureTicketReport();
    // The report takes its guests from this list. It stays in place after the job, and LastKeyList
    // hands it out.
    FTicketReport->FReportData->SetField(kKeyList, keys);
    QString error;
    try {
        const QStringList pages = RunReportPages(*FTicketReport);
        const QString missing = CodesNotDrawnList(*FTicketReport);
        // A code that could not be drawn only warns; the pages are still sent to the printer.
        if (!missing.isEmpty()) ShowWarningFmt(QStringLiteral("TICKET_CODES_NOT_DRAWN"), {missing});
        TReportPrintOptions options;
        options.Silent = silent;
        options.Orientation = OrientationOf(FTicketReport->FReportData->GetField(kOrientation));
        options.Parent = this;
        // The job's name on the printer, and the file name the print dialog suggests.
        Printer()->setDocName(LocalizeString(QStringLiteral("FORM_CAPTIONS"), kTicketFormId, QStringLiteral("Tickets")));
        error = OutputToPrinter(pages, *Printer(), options, &cancelled);
    } catch (const EQVError& e) {
        // The handlers only fill error, so that thrown and returned failures are logged and shown
        // in one place below.
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Looked at before the error text, so that a cancel brings up no error message.
    if (cancelled) return false;
    if (!error.isEmpty()) {
        LogTicketLine(QStringLiteral("TICKET_PRINTING_FAILED"), QStringLiteral("Ticket printing failed: %s"), {error});
        ShowErrorFmt(QStringLiteral("TICKET_PRINTING_FAILED"), {error});
        return false;
    }
    // Where the tickets went, said each time: a print without the dialog may have chosen a new
    // file beside the last one.
    const bool toFile = !Printer()->outputFileName().isEmpty();
    const QString key = toFile ? QStringLiteral("TICKETS_PRINTED_TO_FILE") : QStringLiteral("TICKETS_PRINTED_TO_PRINTER");
    const QString where = FormatText(
        LocalizeText(QStringLiteral("LOG_MESSAGES"), key,
                     toFile ? QStringLiteral("The tickets were printed into the file %s.") : QStringLiteral("The tickets were sent to the printer %s.")),
        {PrinterName()});
    AppendEventLog(QStringLiteral("TICKETING"), where);
    if (IQVWindowShell* shell = WindowShell()) shell->ShowStatusText(where);
    return true;
}

// Follows the guest's pointer, so call it only for a guest found live after the output. The
// printer's name is read now, when the output has settled it.
void TQVTicketForm::RecordPrinted(TQV_Guest* guest) {
    guest->TicketPrinted();
    LogTicketLine(QStringLiteral("TICKET_PRINTED"), QStringLiteral("Print Request for Ticket '%s' (%s) was sent to printer %s."),
                  {guest->GuestName2(), TicketId(guest), PrinterName()});
}

// Prints all tickets as one print job or, with multiple jobs set, one job for each guest. The
// single job succeeds or fails as a whole; with one job per guest a failure ends the loop, and the
// tickets printed before it stay recorded. Done counts the guests recorded as printed, so it can
// be lower than Collected.
TTicketJobResult TQVTicketForm::PRINT_TICKETSELExecute() {
    TTicketJobResult result;
    TTicketSelFrame* tree = PrintTree();
    if (!tree) return result;
    EnsureTicketReport();
    // Without a card layout the settings come first; Cancel there prints nothing.
    if (FTicketReport->FReportData->GetField(kCardLayout).isEmpty() && ShowTicketingConfig() != QDialog::Accepted)
        return result;
    const TGenericDataSet& data = *FTicketReport->FReportData;
    // Copied out before the job starts: PrintTickets calls EnsureTicketReport, which can replace
    // the report, and with it the data set that data refers to.
    const bool multiple = BoolField(data, kMultipleJobs, false);
    const bool ticketInfo = BoolField(data, kShowTicketInfo, false);
    const bool printDialog = BoolField(data, kShowPrintDialog, false);
    const bool commentPrompt = BoolField(data, kShowCommentPrompt, false);

    QList<TQV_Guest*> guests;
    if (StartJob(tree, QStringLiteral("TICKETS_PRINTING"), QStringLiteral("TICKET_PRINTING_START"),
                 QStringLiteral("Ticket Print Job started (%d Tickets)"), guests)) {
        result.Confirmed = true;
        result.Collected = int(guests.size());
        if (!multiple) {
            if (commentPrompt) CommentPrompt(guests);
            if (ticketInfo) ShowTicketInfo(guests);
            // The prompts may have been open for a while, so the guests are checked again before
            // they are numbered. The comment is asked for before the pages are made, so that it is
            // already stored with the guests by then.
            guests = LiveGuests(guests);
            // Both must be read before NumberAndKeyList, which changes them; TakeBackNumbers needs
            // the state from before.
            const qint32 lastNumber = LastTicketNumber();
            const QList<TQV_Guest*> unnumbered = Unnumbered(guests);
            const QString keys = NumberAndKeyList(guests);
            if (!keys.isEmpty()) {
                bool cancelled = false;
                if (PrintTickets(keys, !printDialog, cancelled)) {
                    // A guest deleted while the print dialog was open has nothing left to mark, so
                    // it is neither recorded nor counted.
                    guests = LiveGuests(guests);
                    for (TQV_Guest* guest : guests) RecordPrinted(guest);
                    result.Done = int(guests.size());
                    LogTicketLine(QStringLiteral("TICKET_PRINTING_FINISH"),
                                  QStringLiteral("Ticket Print Job finished. %d tickets have been printed."), {result.Done});
                } else {
                    // After an error the numbers given by this job are taken back. After a cancel
                    // the guests keep them, and the next attempt uses them again, since
                    // NumberTickets passes over guests that have a number.
                    if (!cancelled) TakeBackNumbers(unnumbered, lastNumber);
                    SayTicketJobEnd(QStringLiteral("TICKET_PRINTING_CANCELLED"),
                                    QStringLiteral("Ticket Print Job cancelled. %d tickets have been printed."), {0});
                }
            }
        } else {
            // The dialog, if wanted at all, comes up until a first ticket has gone through; after
            // that silent is true and the printer chosen there serves the rest.
            bool silent = !printDialog;
            bool stopped = false;
            for (TQV_Guest* guest : guests) {
                if (!IsLive(guest)) continue;
                // Taken anew for each guest, so that a failure undoes one number only: if the
                // third of three tickets fails, the first two keep their numbers and Done is 2.
                const qint32 lastNumber = LastTicketNumber();
                const QList<TQV_Guest*> unnumbered = Unnumbered({guest});
                if (!NumberTickets({guest})) {
                    SayTicketJobEnd(QStringLiteral("TICKET_PRINTING_CANCELLED"),
                                    QStringLiteral("Ticket Print Job cancelled. %d tickets have been printed."), {result.Done});
                    stopped = true;
                    break;
                }
                if (guest->EGUID().isNull()) {
                    LogTicketLine(QStringLiteral("TICKET_NO_KEY"), QStringLiteral("Ticket '%s' was skipped: the guest has no key."),
                                  {guest->GuestName2()});
                    continue;
                }
                bool cancelled = false;
                if (!PrintTickets(guest->EKey(), silent, cancelled)) {
                    if (!cancelled) TakeBackNumbers(unnumbered, lastNumber);
                    SayTicketJobEnd(QStringLiteral("TICKET_PRINTING_CANCELLED"),
                                    QStringLiteral("Ticket Print Job cancelled. %d tickets have been printed."), {result.Done});
                    stopped = true;
                    break;
                }
                silent = true;
                // The guest may have been deleted while PrintTickets showed a dialog or a message.
                // The ticket is out then, but there is no guest to record it for.
                if (!IsLive(guest)) continue;
                RecordPrinted(guest);
                ++result.Done;
            }
            if (!stopped)
                LogTicketLine(QStringLiteral("TICKET_PRINTING_FINISH"),
                              QStringLiteral("Ticket Print Job finished. %d tickets have been printed."), {result.Done});
        }
    }
    // Refused, failed and finished jobs all come through here. Tickets recorded as printed lose
    // their ticks, the others stay checked for another try, and the tree leaves the narrowed view
    // that StartJob gave it.
    tree->UncheckAllPrinted();
    tree->UpdateSelection();
    UpdateActions();
    return result;
}

// Takes the same steps as a print, with confirmation, numbers and mark, but makes no pages. As no
// output can fail after the numbering, no number is taken back here.
TTicketJobResult TQVTicketForm::PRINTMARK_TICKETSELExecute() {
    TTicketJobResult result;
    TTicketSelFrame* tree = PrintTree();
    QList<TQV_Guest*> guests;
    if (!StartJob(tree, QStringLiteral("TICKETS_MARKPRINTED"), QStringLiteral("TICKET_MARKPRINTED_START"),
                  QStringLiteral("%d Tickets will be marked as printed."), guests))
        return result;
    // StartJob refuses a missing tree, so tree is not null from here on. After a refusal it has
    // already refreshed the tree, which is why the return above needs no clean-up.
    result.Confirmed = true;
    result.Collected = int(guests.size());
    const QString keys = NumberAndKeyList(guests);
    if (!keys.isEmpty()) {
        FTicketReport->FReportData->SetField(kKeyList, keys);
        IQVRESTClient* client = ServerEventClient();
        for (TQV_Guest* guest : guests) {
            guest->TicketPrinted();
            LogTicketLine(QStringLiteral("TICKET_MARKPRINTED"),
                          QStringLiteral("Ticket '%s' (%s) was marked as printed. No printer output was generated"),
                          {guest->GuestName2(), TicketId(guest)});
            if (client) client->UpdateRESTObject(guest);
            ++result.Done;
        }
        SayTicketJobEnd(QStringLiteral("TICKET_MARKPRINTED_FINISH"), QStringLiteral("%d tickets have been marked as printed."),
                        {result.Done});
    }
    // Marked tickets are no longer selected: their ticks go with the selection, as after a print.
    tree->UncheckAllPrinted();
    tree->UpdateSelection();
    UpdateActions();
    return result;
}

namespace {

// The progress window of a mail job. Stop, Escape and the window's close box stop the job the
// same way: the window stays, says that the job is stopping and takes no second Stop, until
// the mail under way has ended: at once, or, when the mail server is already answering it,
// with that answer (a mail the server took counts as mailed).
class TMailingProgress : public QProgressDialog {
public:
    TMailingProgress(QWidget* parent, std::function<void()> stop) : QProgressDialog(parent), FStop(std::move(stop)) {
        // The dialog's own answer to its Cancel button hides it at once.
        disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
        connect(this, &QProgressDialog::canceled, this, [this] { StopPressed(); });
    }
    // The base method is left out on purpose, as it would hide the window. A stop from outside the
    // window, set up in EMAIL_TICKETSELExecute, comes in here as well.
    void reject() override { StopPressed(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        // Ignoring the event keeps the window open; the mail loop hides it when it has ended.
        event->ignore();
        StopPressed();
    }

private:
    // FStopping is set before FStop is called, so FStop runs once however often and by whichever
    // way a stop comes in.
    void StopPressed() {
        if (FStopping) return;
        FStopping = true;
        for (QPushButton* button : findChildren<QPushButton*>()) button->setEnabled(false);
        FStop();
    }
    std::function<void()> FStop;
    bool FStopping = false;
};

// The end of a mail job with failures: each guest not mailed with the reason.
void ShowMailingSummary(int mailed, int total, const QList<std::pair<QString, QString>>& failures) {
    // A long list would outgrow the screen: the first lines, then how many more the log holds.
    constexpr int kShownFailures = 12;
    // With 15 failures the list shows 12 lines and one more that tells of 3 others; with exactly
    // 12 there is no extra line.
    QStringList lines;
    for (qsizetype i = 0; i < failures.size() && i < kShownFailures; ++i)
        lines.append(QStringLiteral("\u2022 %1: %2").arg(failures[i].first, failures[i].second));
    if (failures.size() > kShownFailures)
        lines.append(PromptText(QStringLiteral("TICKET_MAILING_SUMMARY_MORE"), {int(failures.size() - kShownFailures)}));
    // Mailed and failed need not add up to total: guests not reached after a stop and guests
    // deleted meanwhile are in neither.
    ShowWarningFmt(QStringLiteral("TICKET_MAILING_SUMMARY"), {mailed, total, lines.join(u'\n')});
}

} // namespace

// Mails the tickets one by one. A stop is a flag in control, which the sender also gets; the loop
// looks at it before each guest, after handling pending events and after each mail. A failed mail
// does not end the job, and the numbers given at the start stay in any case.
TTicketJobResult TQVTicketForm::EMAIL_TICKETSELExecute() {
    TTicketJobResult result;
    TTicketSelFrame* tree = MailTree();
    if (!tree) return result;
    TMailSendControl control;
    // A QPointer turns null by itself when the progress window is destroyed, so a stop from
    // outside falls back to the bare flag before and after the window's life. Both variables stand
    // before underWay because its function refers to them and must not outlive them.
    QPointer<QProgressDialog> shown;
    // Stopped from outside (the program ends), the job stops as its Stop does, and the server's
    // answer to a mail under way is awaited only within a closing program's short bound.
    const TQVWorkUnderWay underWay([&control, &shown] {
        // Set before the stop itself, so that whoever sees the stop already finds the limit for
        // the wait.
        control.AnswerAwaitedUntil.store(std::chrono::steady_clock::now() + std::chrono::milliseconds(TQVServerTimeouts::kPollMs));
        if (shown)
            shown->reject();
        else
            control.Stop.store(true);
    });
    QList<TQV_Guest*> guests;
    if (StartJob(tree, QStringLiteral("TICKETS_MAILING"), QStringLiteral("TICKET_MAILING_START"),
                 QStringLiteral("Ticket Mail Job started (%d Tickets)"), guests)) {
        result.Confirmed = true;
        result.Collected = int(guests.size());
        const QString keys = NumberAndKeyList(guests);
        if (!keys.isEmpty()) {
            FTicketReport->FReportData->SetField(kKeyList, keys);
            const int total = int(guests.size());
            // The progress window shows at once and keeps painting while a mail is under way
            // (the transfer runs off this thread); Stop ends the transfer under way too, unless
            // the mail server is already answering the mail.
            QString current;
            const QString stoppingMask =
                LocalizeText(QStringLiteral("UI_LABELS"), QStringLiteral("TICKET_MAILING_STOPPING"),
                             QStringLiteral("Stopping at the ticket of %s.\nIf the mail server is already taking this mail, "
                                            "its answer is awaited; the tickets not mailed stay checked."))
                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            // The function refers to progress and current, not to copies, so the label names the
            // ticket that is under way when the stop comes.
            TMailingProgress progress(this, [&] {
                control.Stop.store(true);
                progress.setLabelText(FormatText(stoppingMask, {current}));
            });
            shown = &progress;
            progress.setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("TICKET_MAILING"),
                                                   QStringLiteral("Mailing tickets")));
            progress.setCancelButtonText(
                LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("TICKET_MAILING_STOPBUTTON"), QStringLiteral("Stop")));
            progress.setRange(0, total);
            // A command typed meanwhile (Ctrl+S) starts once the mailing is over.
            MakeWorkWindow(&progress);
            // With these two left on, reaching the maximum in setValue(total) would reset and hide
            // the window on its own.
            progress.setAutoClose(false);
            progress.setAutoReset(false);
            progress.setMinimumDuration(0);
            progress.setMinimumWidth(420);
            const QString progressMask =
                LocalizeText(QStringLiteral("UI_LABELS"), QStringLiteral("TICKET_MAILING_PROGRESS"),
                             QStringLiteral("Mailing ticket %d of %d: %s\\nStop ends the job; the tickets not mailed stay checked."))
                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            progress.show();
            // Each guest not mailed, with the reason.
            QList<std::pair<QString, QString>> failures;
            bool stopped = false;
            int index = 0;
            for (TQV_Guest* guest : guests) {
                if (control.Stop.load()) {
                    stopped = true;
                    break;
                }
                current = IsLive(guest) ? guest->GuestName2() : QString();
                // The bar counts the guests dealt with, the label the one under way: at the third
                // of 5 guests the value is 2 and the text says 3 of 5.
                progress.setValue(index);
                progress.setLabelText(FormatText(progressMask, {index + 1, total, current}));
                ++index;
                QCoreApplication::processEvents();
                // Handling events just now may have brought a press on Stop or the deletion of
                // this guest, hence both checks before the guest is used.
                if (control.Stop.load()) {
                    stopped = true;
                    break;
                }
                if (!IsLive(guest)) continue;
                // A guest without a seat gets no ticket mail; the log stays silent, the summary
                // names the guest so that the counts add up.
                if (!guest->GetSeat()) {
                    failures.append({guest->GuestName2(), PromptText(QStringLiteral("TICKET_MAIL_NOSEAT"))});
                    continue;
                }
                const QString name = guest->NewSeatSinceMail() ? QStringLiteral("default_newseat") : QStringLiteral("default");
                // Name and address are copied before sending, because the guest may be deleted
                // while the mail is under way; the log lines below use only these copies.
                const QString guestName = guest->GuestName2();
                const QString address = guest->GetFieldValue(QStringLiteral("EMAIL"));
                TMailSendResult sent;
                // A missing template, an exception and a refused mail all end as a failed result,
                // so that one bad mail costs only its own guest and the loop goes on.
                try {
                    QString templateError;
                    TMailTemplate* mailtemplate = TMailTemplate::GetTemplate(name, &templateError);
                    if (!mailtemplate)
                        sent = TMailSendResult::Failure(templateError.isEmpty()
                                                            ? LocalizeText(QStringLiteral("LOG_MESSAGES"), QStringLiteral("TICKET_MAIL_NOTEMPLATE"),
                                                                           QStringLiteral("%s is missing"))
                                                                  .replace(QStringLiteral("%s"), MailTemplateTitle(name))
                                                            : templateError);
                    else
                        sent = SendTemplateMail(*guest, mailtemplate, &control);
                } catch (const EQVError& e) {
                    sent = TMailSendResult::Failure(e.Message());
                } catch (const std::exception& e) {
                    sent = TMailSendResult::Failure(QString::fromUtf8(e.what()));
                }
                // Stopped before the mail server took this mail: it was not sent, and it is no
                // failure; the log says which ticket the job stopped at.
                if (!sent.Sent && sent.Stopped) {
                    LogTicketLine(QStringLiteral("TICKET_MAIL_STOPPED"),
                                  QStringLiteral("Ticket for '%s' was not mailed: the job was stopped before the mail server took the mail."),
                                  {guestName});
                    stopped = true;
                    break;
                }
                if (sent.Sent) {
                    // A mail that went out is counted and logged, also for a guest deleted
                    // meanwhile (who has no ticket left to mark).
                    if (IsLive(guest)) guest->TicketMailed();
                    LogTicketLine(QStringLiteral("TICKET_MAILED"), QStringLiteral("Ticket for '%s' has been mailed to %s"),
                                  {guestName, address});
                    ++result.Done;
                } else if (IsLive(guest)) {
                    // Reached only for a guest still in the event: one deleted during a failed
                    // mail appears neither in the log nor in the summary.
                    LogTicketLine(QStringLiteral("TICKET_MAIL_FAILED"), QStringLiteral("Ticket for '%s' could not be mailed: %s"),
                                  {guestName, sent.Reason});
                    failures.append({guestName, sent.Reason});
                }
                // Catches a stop that came while the server was answering: the mail is counted or
                // reported first, and then the job ends.
                if (control.Stop.load()) {
                    stopped = true;
                    break;
                }
            }
            progress.setValue(total);
            // Hidden before the end is told, because the summary waits for the user while the
            // progress window still exists.
            progress.hide();
            if (stopped)
                SayTicketJobEnd(QStringLiteral("TICKET_MAILING_STOPPED"),
                                QStringLiteral("Ticket Mailing Job stopped. %d tickets have been mailed."), {result.Done});
            else
                SayTicketJobEnd(QStringLiteral("TICKET_MAILING_FINISH"),
                                QStringLiteral("Ticket Mailing Job finished. %d tickets have been mailed."), {result.Done});
            if (!failures.isEmpty()) ShowMailingSummary(result.Done, total, failures);
        }
    }
    // Also runs after a refusal. Mailed tickets lose their ticks and the rest stay checked, as the
    // progress text promises, so that a second run takes up only those.
    tree->UncheckAllMailed();
    tree->UpdateSelection();
    UpdateActions();
    return result;
}

// ---- Comment and ticket information --------------------------------------------------------

void TQVTicketForm::CommentPrompt(const QList<TQV_Guest*>& guests) {
    QString comment;
    // A cancel or a blank text changes nothing, so no guest is set as modified or sent to the
    // server.
    if (!PromptValue(QStringLiteral("TICKET_COMMENT"), comment) || comment.trimmed().isEmpty()) return;
    IQVRESTClient* client = ServerEventClient();
    for (TQV_Guest* guest : LiveGuests(guests)) {
        QString old = guest->FGuestData->GetField(QStringLiteral("TICKET_COMMENT"));
        while (!old.isEmpty() && old.back().isSpace()) old.chop(1);
        // The new comment goes below the old one, whose trailing white space was cut: "VIP  " and
        // "Window" become "VIP" and "Window" on two lines. An old comment of nothing but spaces
        // counts as empty and is replaced.
        guest->FGuestData->SetField(QStringLiteral("TICKET_COMMENT"), old.isEmpty() ? comment : old + u'\n' + comment);
        guest->SetModified(true);
        if (client) client->UpdateRESTObject(guest);
    }
}

// Shows one message for each guest that has such a text and passes over the others in silence, so
// a job whose guests have none is not held up.
void TQVTicketForm::ShowTicketInfo(const QList<TQV_Guest*>& guests) {
    for (TQV_Guest* guest : LiveGuests(guests)) {
        const QString info = guest->GetFieldValue(QStringLiteral("PERINF"));
        if (!info.isEmpty())
            ShowInformationFmt(QStringLiteral("TICKET_INFO"), {guest->GetFieldValue(QStringLiteral("NAME")), info});
    }
}

void TQVTicketForm::PROMPT_TICKETCOMMENTExecute() {
    TTicketSelFrame* tree = PrintTree();
    if (!tree) return;
    QList<TQV_Guest*> guests;
    if (tree->GetTicketGuests(guests) == 0) return;
    // Needed although no job runs here: CommentPrompt filters the guests through LiveGuests, which
    // goes by these keys, and they must be those of the guests just collected.
    TakeJobGuests(guests);
    CommentPrompt(guests);
    // Only a repaint, which leaves the search and the ticks as they are.
    tree->Tree()->viewport()->update();
}

void TQVTicketForm::PROMPT_TICKETINFOExecute() {
    TTicketSelFrame* tree = PrintTree();
    if (!tree) return;
    QList<TQV_Guest*> guests;
    if (tree->GetTicketGuests(guests) == 0) return;
    // As for the comment, the keys must belong to these guests before ShowTicketInfo checks which
    // of them are still in the event.
    TakeJobGuests(guests);
    ShowTicketInfo(guests);
}

} // namespace qv
