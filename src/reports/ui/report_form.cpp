/*
 * Runs the modal dialog in which a report's settings are edited, along with the card preview and
 * text export it offers. One dialog is kept and lent to one report at a time: opening attaches the
 * report's data to the frame, and closing detaches it again. The buttons are named actions handed
 * to the frame; OK applies the frame's working copy, and the apply callback then updates the
 * server and the shown views. Preview and export read that working copy, so they follow changes
 * not yet applied. The card layouts and the exporter come from outside through two process-wide
 * hooks, which stay empty until they are set.
 */
#include "reports/ui/report_form.h"

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "dynforms/form_field_grids.h"
#include "foundation/checked_file.h"
#include "dynforms/form_page.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "reports/report_list.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace qv {

namespace {

const QString kFormId = QStringLiteral("RPT_CONFIG");
const QString kCardLayoutField = QStringLiteral("RPT_CARDLAYOUT_SEL");
// The designer's layout of the standard folded cards (config/cards/standard.qvc).
const QString kFoldedCardLayout = QStringLiteral("Folded card 95 x 90");

// Both functions in it may be empty, so they are tested before each call; without Find, every
// named layout counts as unknown.
TCardLayoutSource gCardLayouts;
std::function<bool(const TGenericDataSet&, QString&)> gExportRunner;

// The active window comes first so that a file dialog opens above the report dialog it was started
// from; the result may still be null, which gives a dialog without a parent.
QWidget* ReportFormParent() {
    QWidget* parent = QApplication::activeWindow();
    if (parent == nullptr && WindowShell() != nullptr) parent = WindowShell()->DialogParent();
    return parent;
}

// The program's standard folded card (the cards of a report without a layout of the designer):
// 95 x 90 mm, folded at half height, the guest's name on both faces, the upper one turned.
constexpr double kStandardCardWidth = 95;
constexpr double kStandardCardHeight = 90;

// Expects a painter already scaled to millimetres with the card's corner at (0, 0). It leaves the
// scale and pen changed, so the caller has to save and restore the painter around it.
void DrawStandardFoldedCard(QPainter& painter) {
    const auto text = [](const char* key, const char* def) {
        return LocalizeString(QStringLiteral("DATA_TEXT"), QLatin1String(key), QLatin1String(def));
    };
    const QString name = text("FIRSTNAME", "First name") + u' ' + text("SURNAME", "Surname");
    const QString table = text("TABLEID", "Table number");
    // One pixel wide at any size of the preview.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(0, 0, kStandardCardWidth, kStandardCardHeight));
    painter.setPen(QPen(Qt::gray, 0, Qt::DashLine));
    painter.drawLine(QPointF(0, kStandardCardHeight / 2), QPointF(kStandardCardWidth, kStandardCardHeight / 2));
    // Tenths of a millimetre, so that the fonts take whole pixel sizes.
    painter.scale(0.1, 0.1);
    QFont big = painter.font();
    big.setBold(true);
    big.setPixelSize(60);
    QFont small = painter.font();
    small.setPixelSize(35);
    // One half of the card in tenths of a millimetre: 95 * 10 = 950 wide and 90 * 5 = 450 high,
    // the 5 being the factor 10 applied to half the height.
    const QRectF face(0, 0, kStandardCardWidth * 10, kStandardCardHeight * 5);
    for (const bool upper : {true, false}) {
        painter.save();
        if (upper) {
            // The upper face reads upright once the card stands folded.
            painter.translate(face.width(), face.height());
            // The turn is made about the face's far corner, which puts the face's own top edge on
            // the fold. The name, 120 units below that edge, thus starts at 450 - 120 = 330,
            // mirroring 450 + 120 = 570 on the lower face.
            painter.rotate(180);
        } else {
            painter.translate(0, face.height());
        }
        painter.setPen(Qt::black);
        painter.setFont(big);
        // Leaves 4 mm free at either side and starts 12 mm from the fold; a long name wraps within
        // that width.
        painter.drawText(face.adjusted(40, 120, -40, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, name);
        painter.setPen(Qt::darkGray);
        painter.setFont(small);
        painter.drawText(face.adjusted(40, 300, -40, 0), Qt::AlignHCenter | Qt::AlignTop, table);
        painter.restore();
    }
}

QString ChooseExportFileWithDialog() {
    QFileDialog dialog(ReportFormParent());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QString description = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("TEXT_EXPORT_FILES"),
                                               QStringLiteral("Text File (csv) (*.csv; *.txt)"));
    // Only the wording before the last bracket is kept, because Qt wants the patterns separated by
    // blanks, not semicolons. "Text File (csv) (*.csv; *.txt)" becomes "Text File (csv) (*.csv
    // *.txt)"; a text without a bracket is kept whole.
    dialog.setNameFilter(description.left(description.lastIndexOf(u'(')).trimmed() + QStringLiteral(" (*.csv *.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void SetCardLayoutSource(TCardLayoutSource source) {
    gCardLayouts = std::move(source);
}

const TCardLayoutSource& CardLayoutSource() {
    return gCardLayouts;
}

// The box is the area less 10 pixels each way, turned into millimetres. With right 394 and bottom
// 202 at 96 dpi it is 101.6 x 50.8 mm; a card of 101.6 x 101.6 mm then gets the scale min(1, 0.5)
// = 0.5 and a rectangle of 50.8 x 50.8 mm at (25.4, 0).
TCardPreviewPlacement CardPreviewPlacement(int areaRight, int areaBottom, double dpiX, double dpiY,
                                           double widthMM, double heightMM) {
    const double W = (areaRight - 10) / dpiX * 25.4;
    const double H = (areaBottom - 10) / dpiY * 25.4;
    TCardPreviewPlacement result;
    // The smaller ratio wins so that the card fits in both directions; testing both sizes first
    // avoids a division by zero.
    result.Scale = widthMM > 0 && heightMM > 0 ? std::min(W / widthMM, H / heightMM) : 1.0;
    const double s = result.Scale;
    result.CardRect = QRectF((W / s - widthMM) / 2 * s, (H / s - heightMM) / 2 * s, widthMM * s, heightMM * s);
    return result;
}

// Each old field that holds a real choice becomes one condition, and the fields are removed so
// that the next opening doesn't add the same conditions again.
void ConvertLegacyReportSelections(TGenericDataSet& settings) {
    QString conditions;
    for (const char* name : {"RPTSEL_RELATION", "RPTSEL_PHASE", "RPTSEL_GUEST", "RPTSEL_PHASENEG", "RPTSEL_BUSINESS",
                             "RPTSEL_CONTACT", "RPTSEL_INVITATION", "RPTSEL_CONTACTNEG", "RPTSEL_APPROVAL",
                             "RPTSEL_CHARACTER", "RPTSEL_SEATED", "RPTSEL_MENUE"}) {
        const QString field = QLatin1String(name);
        const QString value = settings.GetField(field);
        // An empty value or "ANY" restricts nothing and yields no condition, though the field is
        // still removed. The value X in RPTSEL_GUEST gives "&&%RPTSEL_GUEST/X:".
        if (!value.isEmpty() && value != QLatin1String("ANY"))
            conditions += QStringLiteral("&&%") + field + u'/' + value + u':';
        settings.RemoveField(field);
    }
    for (const char* suffix : {"", "2"}) {
        const QString field = QStringLiteral("RPTSEL_FREE_FIELD") + QLatin1String(suffix);
        const QString match = QStringLiteral("RPTSEL_FREE_MATCHTYPE") + QLatin1String(suffix);
        const QString content = QStringLiteral("RPTSEL_FREE_CONTENT") + QLatin1String(suffix);
        // Without a field name there is nothing to compare, so the whole group is passed over.
        // Otherwise the three parts are joined without separators: field A, match type = and
        // content B give "&&A=B:".
        if (settings.GetField(field).isEmpty()) continue;
        conditions += QStringLiteral("&&") + settings.GetField(field) + settings.GetField(match) +
                      settings.GetField(content) + u':';
        settings.RemoveField(field);
        settings.RemoveField(match);
        settings.RemoveField(content);
    }
    if (!conditions.isEmpty()) {
        const QString key = QStringLiteral("RPTSEL_CONDITIONS");
        // The converted conditions go in front of those already stored, which are kept.
        settings.SetFieldInternal(key, conditions + settings.GetField(key));
    }
}

void DefaultColumnHeading(TGenericDataSet& row, bool guestlist) {
    const QString column = guestlist ? QStringLiteral("RPT_GUESTLIST_COLS") : QStringLiteral("RPT_PLACARD_COLS");
    const QString heading = guestlist ? QStringLiteral("RPT_GUESTLIST_DESCS") : QStringLiteral("RPT_PLACARD_DESCS");
    const QString field = row.GetField(column);
    // Replaces whatever heading the row had. The field name serves as both the key and the
    // fallback text.
    row.SetField(heading, LocalizeString(QStringLiteral("DATA_TEXT"), field, field));
}

// Static, so one runner serves every dialog; an empty one makes ExportText return an empty text.
void TReportForm1::SetExportRunner(std::function<bool(const TGenericDataSet&, QString&)> runner) {
    gExportRunner = std::move(runner);
}

// ---- The dialog ------------------------------------------------------------------------------

TReportForm1::TReportForm1(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FChooseExportFile(ChooseExportFileWithDialog) {
    setObjectName(QStringLiteral("ReportForm1"));
    const auto makeAction = [this](const char* name, std::function<void()> handler,
                                   TCommandKind kind = TCommandKind::Ordinary) {
        return AddNamedAction(this, FActions, name, std::move(handler), kind);
    };
    // The list exports put out the guests as the event holds them, with what is being typed.
    constexpr TCommandKind takes = TCommandKind::TakesEvent;
    makeAction("CLOSE_OK", [this] {
        // The event is marked before the settings are taken over: the pages they run again are
        // then made of the event as it is marked, and are not run once more when shown.
        if (FReport && FReport->Event()) FReport->Event()->SetModified(true);
        // A refusal keeps the dialog open with everything typed. FReport is tested again below
        // because the lifetime connection made in ShowReportConfigForm can clear it while the data
        // is being applied.
        if (FReport && !fdynform->ApplyDataExecute()) return;
        // The report went meanwhile (another user deleted it): nothing was taken over.
        if (!FReport) {
            done(2);
            return;
        }
        done(1);
    });
    makeAction("CLOSE_CANCEL", [this] { done(2); });
    makeAction("DEFAULT_RPT_COL", [this] {
        // The row to change travels as a void pointer in the action's data, so whoever triggers
        // the action must have stored a TGenericDataSet pointer there. Data holding no pointer
        // gives null, and nothing happens.
        auto* row = static_cast<TGenericDataSet*>(FindFormAction(QStringLiteral("DEFAULT_RPT_COL"))->data().value<void*>());
        if (row) DefaultColumnHeading(*row, true);
    });
    makeAction("DEFAULT_RPT_PCOL", [this] {
        auto* row = static_cast<TGenericDataSet*>(FindFormAction(QStringLiteral("DEFAULT_RPT_PCOL"))->data().value<void*>());
        if (row) DefaultColumnHeading(*row, false);
    });
    makeAction("RPT_EXPORT_CLIP", [this] {
        const QString text = ExportText(true);
        // A blank export leaves the clipboard as it was.
        if (!text.trimmed().isEmpty()) QGuiApplication::clipboard()->setText(text);
    }, takes);
    makeAction("RPT_EXPORT_FILE", [this] {
        const QString text = ExportText(false);
        // The text is made before a file is asked for, so nobody has to choose a name for an
        // export that has nothing to write.
        if (text.trimmed().isEmpty()) return;
        const QString file = FChooseExportFile ? FChooseExportFile() : QString();
        if (file.isEmpty()) return;
        const QString error = WriteExportFile(file, text);
        if (!error.isEmpty()) ShowErrorFmt(QStringLiteral("EXPORT_WRITE_FAILED"), {file, error});
    }, takes);
    // The designer opens on the chosen layout and stays usable while this dialog is open. The
    // standard folded cards are drawn by the program, not by a layout of the designer: to edit
    // them the report takes the designer's layout of the same cards, which the designer then
    // shows. A name no layout answers is said.
    makeAction("EDIT_CARDLAYOUT", [this] {
        TGenericDataSet* data = fdynform->LocalFormData();
        if (!data) return;
        QString name = data->GetField(kCardLayoutField);
        if (name.isEmpty()) name = kFoldedCardLayout;
        double w = 0;
        double h = 0;
        // The sizes are not used here; the call only checks that the layout exists before the
        // working copy is touched.
        if (!gCardLayouts.Find || !gCardLayouts.Find(name, w, h)) {
            ShowWarningFmt(QStringLiteral("EDIT_CARDLAYOUT_UNKNOWN"), {name});
            return;
        }
        // True only when the empty choice was replaced by the standard layout's name; the control
        // must then be refreshed to show what the working copy now holds.
        if (data->GetField(kCardLayoutField) != name) {
            data->SetField(kCardLayoutField, name);
            fdynform->updatefield(kCardLayoutField, false);
        }
        if (WindowShell()) WindowShell()->ShowCardDesigner(name);
    });
    // Made after the actions, whose handlers read fdynform only when triggered. The actions, the
    // apply callback and the preview painter are all in place before BuildForm loads the form.
    fdynform = new TdynamicFrame(this);
    fdynform->setObjectName(QStringLiteral("ReportConfigFrame"));
    fdynform->SetCustomActions(FActions);
    fdynform->SetOnApplyData([this](TdynamicFrame*) { DynamicFormApplyData(); });
    SetRenderArea(fdynform, QStringLiteral("CARD_LAYOUT_PREVIEW"), [this](QWidget* area, QPainter& canvas, const QRect& rect) {
        PaintCardLayoutPreview(area, canvas, rect);
    });
    BuildForm();
}

TReportForm1::~TReportForm1() = default;

QAction* TReportForm1::FindFormAction(const QString& name) const { return FindNamedAction(FActions, name); }

bool TReportForm1::event(QEvent* event) {
    // The test of FReport also keeps fdynform from being touched while the dialog is still being
    // constructed, since FReport is null until a report is shown.
    if (event->type() == QEvent::WindowActivate && FReport) {
        fdynform->UpdateFieldOptions(kCardLayoutField);
        if (QWidget* preview = fdynform->findChild<QWidget*>(QStringLiteral("CARD_LAYOUT_PREVIEW"))) preview->update();
    }
    return QDialog::event(event);
}

void TReportForm1::BuildForm() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Remembered so that ShowReportConfigForm can tell when the language has changed and the texts
    // must be built anew.
    FBuiltLanguage = GetLanguage();
    fdynform->LoadForm2(kFormId);
    fdynform->BuildForm();
    fdynform->FitSize();
    fdynform->move(0, 0);
    fdynform->NameControlsAfterFields();
    // The dialog has no layout of its own: it takes the size of the fitted frame, so this has to
    // follow FitSize.
    setFixedSize(fdynform->size());
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), kFormId,
                                  fdynform->FormCaption().isEmpty() ? kFormId : fdynform->FormCaption()));
    QApplication::restoreOverrideCursor();
}

void TReportForm1::UpdateFormUIL() {
    // The data is detached first so that the controls are not rebuilt while bound to a report's
    // settings.
    fdynform->SetDataSet(nullptr);
    BuildForm();
}

int TReportForm1::ShowReportConfigForm(TQV_Report* report) {
    if (!report) return 2;
    if (FBuiltLanguage != GetLanguage()) UpdateFormUIL();
    // Every opening starts on the first page, whichever page the last one ended on.
    if (!fdynform->Pages().empty()) fdynform->ShowPage(fdynform->Pages().front()->Id());
    // Has to come before SetDataSet so that the form starts from the converted conditions. It
    // works on the report's own settings, so the conversion remains even when the dialog is
    // cancelled.
    ConvertLegacyReportSelections(*report->FReportData);
    FReport = report;
    // The layouts made or deleted since the dialog was last open.
    fdynform->UpdateFieldOptions(kCardLayoutField);
    fdynform->SetDataSet(report->FReportData.get());
    const QPoint popup = fdynform->PopupPos();
    if (!popup.isNull()) {
        QWidget* active = QApplication::activeWindow();
        // The popup position counts from the active window's corner, or from the screen when there
        // is no other active window. A null position leaves the placing to Qt.
        move(active && active != this ? active->mapToGlobal(popup) : popup);
    }
    // A synchronisation may remove the report while the dialog is open (another user deleted
    // it): the dialog lets go of it at once and closes; what was typed goes with the report.
    const QMetaObject::Connection gone = connect(report->Lifetime(), &QObject::destroyed, this, [this] {
        fdynform->SetDataSet(nullptr);
        FReport = nullptr;
        done(2);
    });
    const int result = exec();
    // The dialog outlives this call, so without this the later removal of this report would close
    // the dialog while it shows another one.
    disconnect(gone);
    fdynform->SetDataSet(nullptr);
    FReport = nullptr;
    // Folds every other ending into 2, such as the 0 that QDialog gives when it is rejected with
    // Escape.
    return result == 1 ? 1 : 2;
}

// Runs with the settings already taken over. A report stored on the server is passed to the REST
// client first, if there is one, and then the views that are shown run again; hidden views are
// left alone.
void TReportForm1::DynamicFormApplyData() {
    if (!FReport) return;
    if (FReport->StoredOnServer()) {
        IQVDataServices* services = GetDataServices();
        if (IQVRESTClient* client = services ? services->RESTClient() : nullptr) client->UpdateRESTObject(FReport);
    }
    for (qint32 i = 0; i < FReport->ViewCount(); ++i)
        if (IQVReportView* view = FReport->View(i); view->IsShown()) view->ExecuteReport();
}

QString TReportForm1::ExportText(bool clipboard) const {
    const TGenericDataSet* working = fdynform->LocalFormData();
    if (!working || !gExportRunner) return {};
    TGenericDataSet copy;
    // The separators belong to this one export, so they are set on a copy and never reach the
    // settings being edited.
    copy.Assign(working);
    copy.SetField(QStringLiteral("EXP_FIELDSEP"), clipboard ? QStringLiteral("\t") : QStringLiteral(","));
    copy.SetField(QStringLiteral("EXP_FIELDQUOTE"), clipboard ? QString() : QStringLiteral("\""));
    QString text;
    // A failed run gives the empty text even if the runner had already written part of it.
    if (!gExportRunner(copy, text)) return {};
    return text;
}

QString TReportForm1::WriteExportFile(const QString& filename, const QString& text) {
    TCheckedSaveFile file(filename);
    // Each step runs only if the one before succeeded, and success is reported only after Commit.
    // The reason of a failure is asked of the same file object, whichever step failed.
    if (file.Open() && file.Write(QByteArray("\xEF\xBB\xBF") + text.toUtf8()) && file.Commit()) return {};
    return file.FailureReason();
}

void TReportForm1::PaintCardLayoutPreview(QWidget* area, QPainter& canvas, const QRect& rect) {
    const TGenericDataSet* data = fdynform->LocalFormData();
    // Without form data the name is empty too, and the standard card is drawn.
    const QString name = data ? data->GetField(kCardLayoutField) : QString();
    double w = 0;
    double h = 0;
    // No layout of the designer: the report prints the program's standard folded cards.
    if (name.isEmpty()) {
        DrawCardPreview(area, canvas, rect, kStandardCardWidth, kStandardCardHeight, DrawStandardFoldedCard);
        return;
    }
    if (!gCardLayouts.Find || !gCardLayouts.Find(name, w, h)) {
        // A name no layout answers is said here already, before the report refuses to run.
        const QString text = LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("RPT_UNKNOWN_CARDLAYOUT"),
                                            QStringLiteral("There is no card layout \"%s\"."))
                                 .replace(QLatin1String("%s"), name);
        canvas.setPen(area->palette().color(QPalette::WindowText));
        canvas.drawText(rect.adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }
    // The lambda may hold name by reference because DrawCardPreview calls it before returning.
    DrawCardPreview(area, canvas, rect, w, h, [&name, w, h](QPainter& painter) {
        // The painter is in millimetres here, so the outline is 0.2 mm wide before the preview's
        // scale. If the source has no Draw, this blank card is all that appears.
        painter.setPen(QPen(Qt::black, 0.2));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(0, 0, w, h));
        if (gCardLayouts.Draw) gCardLayouts.Draw(name, painter);
    });
}

void DrawCardPreview(QWidget* area, QPainter& canvas, const QRect& rect, double widthMM, double heightMM,
                     const std::function<void(QPainter&)>& draw) {
    const TCardPreviewPlacement place =
        CardPreviewPlacement(rect.right(), rect.bottom(), area->logicalDpiX(), area->logicalDpiY(), widthMM, heightMM);
    // Save and restore also undo the pens, fonts and scales that draw leaves behind.
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::TextAntialiasing);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    // Millimetres of the box to pixels, then the card placed and scaled.
    canvas.scale(area->logicalDpiX() / 25.4, area->logicalDpiY() / 25.4);
    // CardRect is already in scaled millimetres of the box, so the move must come before the
    // card's own scale; the other way round, the offset would be scaled twice.
    canvas.translate(place.CardRect.topLeft());
    canvas.scale(place.Scale, place.Scale);
    draw(canvas);
    canvas.restore();
}

// ---- The kept dialog -----------------------------------------------------------------------------

int ShowReportConfigForm(TQV_Report* report) {
    // QPointer turns null when the parent window deletes the dialog, so the next call makes a new
    // one instead of using a dangling pointer. The parent is chosen only when the dialog is made.
    static QPointer<TReportForm1> form;
    if (!form) form = new TReportForm1(WindowShell() ? WindowShell()->DialogParent() : nullptr);
    return form->ShowReportConfigForm(report);
}

} // namespace qv
