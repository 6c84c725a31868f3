#pragma once

// The ticket window: the form "TICKETING" with the tree of tickets to print and the tree of
// tickets to mail. From here tickets are numbered, printed (one job for all or one job per
// ticket), marked as printed without printing, mailed and given a comment; every job writes
// dated lines to the event's ticket log. The ticket settings live in the ticket report's
// settings record and in the user's settings ("Ticketing Settings", "Barcode Settings").

#include "controls/action_command.h"
#include "controls/dockable_form.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QPrinter;

namespace qv {

class TdynamicFrame;
class TQV_Event;
class TQV_Guest;
class TQV_Report;
class TTicketSelFrame;

// What a job reports back (for the caller and the tests): how many tickets it collected and
// how many it printed, marked or mailed.
struct TTicketJobResult {
    bool Confirmed = false;
    int Collected = 0;
    int Done = 0;
};

class TQVTicketForm : public TDockableForm {
    Q_OBJECT
public:
    explicit TQVTicketForm(QWidget* parent = nullptr);
    ~TQVTicketForm() override;

    // The window's actions (category "Ticketing"); null for an unknown name.
    const QList<QAction*>& TicketFormActions() const { return FActions; }
    QAction* FindTicketAction(const QString& name) const;

    TQV_Report* ETicketReport() const { return FTicketReport.get(); }
    TdynamicFrame* DynForm() const { return fdynform; }
    bool EAutoSelectGroup() const;
    void SetEAutoSelectGroup(bool value);
    bool EAutoSelectEscort() const;
    void SetEAutoSelectEscort(bool value);

    // The trees of the fields "SELTICKETS" and "MAIL_SELTICKETS"; null when the form lacks them.
    TTicketSelFrame* PrintTree() const;
    TTicketSelFrame* MailTree() const;

    // ---- Commands ----
    void FIND_GUESTExecute();
    void MAIL_FIND_GUESTExecute();
    TTicketJobResult PRINT_TICKETSELExecute();
    TTicketJobResult PRINTMARK_TICKETSELExecute();
    TTicketJobResult EMAIL_TICKETSELExecute();
    void PROMPT_TICKETCOMMENTExecute();
    void PROMPT_TICKETINFOExecute();
    void CHECKSELECTEDExecute();
    void UNCHECKSELECTEDExecute();
    void SELECT_ALL_UNPRINTEDExecute();
    void PRINT_TICKETSELUpdate(QAction* action) const;
    void EMAIL_TICKETSELUpdate(QAction* action) const;

    // The ticket settings dialog on the ticket report; on OK the trees take the automatic
    // selection flags and the settings are saved. Returns the dialog's result.
    int ShowTicketingConfig();

    // ---- Settings ----
    void LoadTicketingSettings();
    void SaveTicketingSettings();
    // The next ticket number of the current event (0 without an event).
    int GetNextTicketNumber();

    // ---- Printing ----
    // Where tickets are printed; the window's own printer when none is set (not owned).
    QPrinter* Printer();
    void SetPrinter(QPrinter* printer) { FPrinter = printer; }
    // The key list of the last print job ("RPTSEL_TICKETSEL").
    QString LastKeyList() const;

    void UpdateFormUIL();
    void UpdateFormColors() {}
    // Runs the rules of the window's actions.
    void UpdateActions();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void CreateActions();
    QAction* AddTicketAction(const QString& name, std::function<void()> execute,
                             std::function<void(QAction*)> update = {}, TCommandKind kind = TCommandKind::Ordinary);
    void BuildTicketForm();
    // The ticket report follows the event that is current now (its settings stay).
    void EnsureTicketReport();
    TQV_Event* CurrentEvent() const;
    TTicketSelFrame* TreeOfField(const QString& fid) const;
    void SetSearchFrom(const QString& treefield, const QString& groupfield, const QString& namefield);

    // Job start: the checked guests of the tree; false after Cancel, or with no ticket (said).
    bool StartJob(TTicketSelFrame* tree, const QString& promptid, const QString& startkey,
                  const QString& startdefault, QList<TQV_Guest*>& guests);
    // Whether the guest of the job is still in the event; the guests still there (the number
    // of those deleted meanwhile is logged).
    void TakeJobGuests(const QList<TQV_Guest*>& guests);
    bool IsLive(const TQV_Guest* guest) const;
    QList<TQV_Guest*> LiveGuests(const QList<TQV_Guest*>& guests) const;
    // Gives the guests' tickets that have none the next numbers, free on the server too (see
    // TTicketing::NumberTickets). False, said and with no number given, when the server's
    // tickets could not be read: no ticket goes out with a number another ticket may have.
    bool NumberTickets(const QList<TQV_Guest*>& guests);
    // The guests without a ticket number yet, and the last number handed out so far.
    QList<TQV_Guest*> Unnumbered(const QList<TQV_Guest*>& guests) const;
    qint32 LastTicketNumber() const;
    // A print that failed uses up no ticket number: the guests it numbered lose their numbers
    // and the numbering goes on after `last`. (A print cancelled at the printer dialog keeps
    // its numbers.)
    void TakeBackNumbers(const QList<TQV_Guest*>& guests, qint32 last);
    // Numbers every guest in order and joins their keys with ","; empty when the numbers could
    // not be given (NumberTickets).
    QString NumberAndKeyList(const QList<TQV_Guest*>& guests);
    // Prints the ticket document for the key list; false when cancelled or failed (logged).
    // Where the pages went (the printer, or the PDF file, which a print without the dialog
    // chooses anew when the last one exists) is written to the ticket log and the status bar.
    bool PrintTickets(const QString& keys, bool silent, bool& cancelled);
    void CommentPrompt(const QList<TQV_Guest*>& guests);
    void ShowTicketInfo(const QList<TQV_Guest*>& guests);
    void RecordPrinted(TQV_Guest* guest);
    // Where the printer puts the pages: the PDF file it writes, else the printer's name.
    QString PrinterName();

    QList<QAction*> FActions;
    // The guests of the running job with their keys as the job found them.
    QHash<const TQV_Guest*, QUuid> FJobKeys;
    std::vector<std::pair<QAction*, std::function<void(QAction*)>>> FUpdates;
    QString FCaptionID;
    std::unique_ptr<TQV_Report> FTicketReport;
    TdynamicFrame* fdynform = nullptr;
    QWidget* FContent = nullptr;
    std::unique_ptr<QPrinter> FOwnPrinter;
    QPrinter* FPrinter = nullptr;
};

// The ticket log: the line of the key from "LOG_MESSAGES" (the default when the language has
// none), formatted with the arguments, appended to the event's "TICKETING" log.
void LogTicketLine(const QString& key, const QString& defaultText, const QVariantList& args);

} // namespace qv
