#pragma once

// The ticket settings dialog: the form "TCK_CONFIG" edits a working copy of the ticket
// window's report settings (automatic selection of escorts and group, print jobs, printer
// dialog, confirmation, comment prompt, ticket information, card layout), with a preview of
// the chosen card layout and a button that opens the card designer on it. OK writes the copy
// back into the report and marks the event modified; the caller saves the settings.

#include <QDialog>
#include <QList>
#include <QString>

class QAction;
class QPainter;

namespace qv {

class TQV_Report;
class TdynamicFrame;

class TTicketConfigForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TTicketConfigForm1(QWidget* parent = nullptr);
    ~TTicketConfigForm1() override;

    // The modal result (QDialog::Accepted or Rejected).
    int ShowTicketConfig(TQV_Report* report);
    void UpdateFormUIL();

    TdynamicFrame* Frame() const { return fdynform; }
    QAction* FindFormAction(const QString& name) const;
    TQV_Report* Report() const { return FReport; }

    // Draws the card layout named by the working copy's "RPT_CARDLAYOUT_SEL" into rect.
    void PaintCardLayoutPreview(QWidget* area, QPainter& canvas, const QRect& rect);

    const QString FCaptionID = QStringLiteral("TCK_CONFIG");

private:
    void BuildForm();
    void EditCardLayoutExecute();

    TdynamicFrame* fdynform = nullptr;
    QList<QAction*> FActions;
    TQV_Report* FReport = nullptr;
    QString FBuiltLanguage;
};

// The program's dialog (made on first use, kept) on the report's settings; the modal result.
int ShowTicketConfigDialog(TQV_Report* report);

} // namespace qv
