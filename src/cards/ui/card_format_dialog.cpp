/*
 * Runs the dialog that edits one card format at a time on a working copy held by the form's frame.
 * BindFormat puts a format's data set on show and keeps a snapshot of it, FormatValuesDiffer
 * compares the working copy with that snapshot, and TakeWorkingCopy carries the values back into a
 * format. Loading, applying and saving under a new name are built from these three steps, and the
 * result goes on to StoreCardFormat. The formats belong to the program's cards rather than to the
 * dialog, so the frame has to let go of a data set before its format is removed or the dialog
 * ends.
 */
#include "cards/ui/card_format_dialog.h"

#include "cards/card_config.h"
#include "cards/card_persist.h"
#include "cards/card_store.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/conversions.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"

#include <QAction>
#include <QPainter>

#include <algorithm>

namespace qv {

namespace {

const QString kCardFormatFormId = QStringLiteral("CARDFORMAT");
const QString kCardFormatNameField = QStringLiteral("CARD_FORMAT_NAME");

// The fields of a card format that hold a length with its unit.
constexpr const char* kLengthFields[] = {"PAGE_WIDTH",        "PAGE_HEIGHT",     "CARD_WIDTH",
                                         "CARD_HEIGHT",       "CARD_MARGIN_LEFT", "CARD_MARGIN_TOP",
                                         "CARD_MARGIN_RIGHT", "CARD_MARGIN_BOTTOM", "CARD_COLSEP",
                                         "CARD_ROWSEP"};

// A length as the dialog shows it: the number with the decimal mark of the program's language
// and its unit right after it, as lengths are written ("13.5mm" shows as "13,5mm" in German; a
// space before the unit would not read). A text that does not read as a length stays as it is.
// The card reads both marks.
QString ShownLength(const QString& text) {
    const QString t = text.trimmed();
    const QString unit = t.right(2).toLower();
    static const QStringList units = {QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("in"),
                                      QStringLiteral("pt"), QStringLiteral("tw")};
    // At least one character must stand before the two-letter unit, so "mm" alone is returned
    // untouched.
    if (t.size() < 3 || !units.contains(unit)) return text;
    bool ok = false;
    // Both marks are read, so a text already in its shown form is understood again when the same
    // format is bound a second time.
    const double number = QString(t.chopped(2).trimmed()).replace(u',', u'.').toDouble(&ok);
    return ok ? LocalizedNumber(number) + unit : text;
}

// The lengths of the data in the form the dialog shows, in a language that writes a decimal
// comma (a language of the decimal point keeps them as the files write them).
void ShowLengths(TGenericDataSet& data) {
    // The program's language is probed by writing 0.5 and looking for a comma in the result.
    if (!LocalizedNumber(0.5).contains(u',')) return;
    for (const char* field : kLengthFields) {
        const QString name = QLatin1String(field);
        const QString value = data.GetField(name);
        const QString shown = ShownLength(value);
        // An absent or empty field reads as no length and comes back unchanged, so it is not
        // created here.
        if (shown != value) data.SetField(name, shown);
    }
}

} // namespace

// The handlers are registered by name, and other methods fetch them again through FindCardAction.
// CARDFORMAT_REMOVE and NEWCARDNAME_VALIDATE must keep their names, because RemoveUpdate and
// ValidateNameExecute use the action found without a null check.
TCardForm1::TCardForm1(QWidget* parent)
    : TDynamicPromptForm(parent), FOrigDataset(std::make_unique<TGenericDataSet>()),
      FDetachedDataset(std::make_unique<TGenericDataSet>()) {
    setObjectName(QStringLiteral("CardForm1"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const auto makeAction = [this](const char* name, std::function<void()> handler) {
        return AddNamedAction(this, FActions, name, std::move(handler));
    };
    makeAction("LOAD_CARDFORMAT", [this] { LoadCardFormatExecute(); });
    makeAction("CLOSE_CANCEL", [this] { reject(); });
    makeAction("CARDFORMAT_APPLY", [this] { ApplyExecute(); });
    makeAction("CARDFORMAT_SAVEAS", [this] { SaveAsExecute(); });
    makeAction("NEWCARDNAME_VALIDATE", [this] { ValidateNameExecute(); });
    makeAction("CARDFORMAT_REMOVE", [this] { RemoveExecute(); });
}

// Defined here because the header only declares TGenericDataSet, and destroying a unique_ptr needs
// the complete type.
TCardForm1::~TCardForm1() = default;

QAction* TCardForm1::FindCardAction(const QString& name) const { return FindNamedAction(FActions, name); }

TQV_CardFormats& TCardForm1::Formats() const {
    return ProgramCards().Formats();
}

// The list in the LOCAL data set is renewed before the name field refreshes its options, so the
// field cannot pick up the older list. Without data services only the field is refreshed.
void TCardForm1::PublishFormats() {
    IQVDataServices* services = GetDataServices();
    if (TGenericDataSet* local = services ? services->GetDataSetByName(QStringLiteral("LOCAL")) : nullptr)
        ProgramCards().UpdateAvailableCardFormats(*local);
    Frame()->UpdateFieldOptions(kCardFormatNameField);
}

void TCardForm1::KeepOriginal() {
    FOrigDataset->Clear();
    FOrigDataset->Assign(Frame()->LocalFormData());
}

// The lengths are rewritten in the format's own data set before the frame and the snapshot take
// them; done later, a mere change of decimal mark would count as an edit. The name is set
// separately because TakeWorkingCopy strips it from the data. The modified mark is cleared last,
// after the fields have been filled.
void TCardForm1::BindFormat(TQV_CardFormat* format) {
    ShowLengths(*format->dataset());
    Frame()->SetDataSet(format->dataset());
    Frame()->LocalFormData()->SetField(kCardFormatNameField, format->Name());
    KeepOriginal();
    Frame()->updatefield(kCardFormatNameField, true);
    Frame()->SetModified(false);
    RemoveUpdate(FindCardAction(QStringLiteral("CARDFORMAT_REMOVE")));
    RepaintPreview();
}

void TCardForm1::RepaintPreview() {
    if (TFormField* preview = Frame()->GetField(QStringLiteral("CARD_FORMAT_PREVIEW")))
        if (QWidget* area = preview->GetWinControl()) area->update();
}

// The values pass through a temporary set so that the name can be dropped without disappearing
// from the working copy on show. The format keeps its name in Name() alone.
void TCardForm1::TakeWorkingCopy(TQV_CardFormat* format) {
    TGenericDataSet values;
    values.Assign(Frame()->LocalFormData());
    values.RemoveField(kCardFormatNameField);
    format->dataset()->Assign(&values);
    format->SetModified(true);
}

// Values are compared as text, so "10mm" and "10.0mm" count as different. The name is skipped
// because choosing another format changes it before any value has been edited.
bool TCardForm1::FormatValuesDiffer() const {
    const TGenericDataSet* working = Frame()->LocalFormData();
    if (!working) return false;
    for (const QString& field : working->GetFieldList()) {
        if (field.compare(kCardFormatNameField, Qt::CaseInsensitive) == 0) continue;
        if (working->GetField(field) != FOrigDataset->GetField(field)) return true;
    }
    return false;
}

// Cancelling the prompt returns before anything is changed. A failed store is reported, but the
// new format stays in the list and is still returned.
TQV_CardFormat* TCardForm1::SaveCardFormatAs(const QString& basename) {
    QString proposal = basename;
    // With "A4" and "A4 #1" taken, n = 1 proposes "A4 #1", n = 2 proposes "A4 #2", and the loop
    // ends there.
    for (int n = 1; Formats().FindItemByName(proposal); ++n)
        proposal = basename + QStringLiteral(" #") + QString::number(n);
    // The prompt's check keeps it open while the name is taken or empty; a prompt that does not
    // check is asked again.
    QString name = proposal;
    for (;;) {
        if (!PromptValue(QStringLiteral("SAVE_CARDFORMAT"), name, FindCardAction(QStringLiteral("NEWCARDNAME_VALIDATE"))))
            return nullptr;
        name = name.trimmed();
        if (!name.isEmpty() && !Formats().FindItemByName(name)) break;
        if (!name.isEmpty()) ShowInformationFmt(QStringLiteral("CARDFORMATNAME_ALREADY_EXISTS"), {name});
    }
    TQV_CardFormat* format = Formats().Add();
    // The user-defined mark is what later lets ApplyExecute write into this format and
    // RemoveExecute delete it.
    format->SetEUserDef(true);
    format->SetEGUID(QUuid::createUuid());
    format->SetName(name);
    Formats().Add(format);
    Frame()->LocalFormData()->SetField(kCardFormatNameField, name);
    TakeWorkingCopy(format);
    PublishFormats();
    // The frame moves to the new format's data, which carries no name, so the name is set once
    // more. The fresh snapshot then makes FormatValuesDiffer report no changes.
    Frame()->SetDataSet(format->dataset());
    Frame()->LocalFormData()->SetField(kCardFormatNameField, name);
    Frame()->updatefield(kCardFormatNameField, true);
    KeepOriginal();
    RemoveUpdate(FindCardAction(QStringLiteral("CARDFORMAT_REMOVE")));
    // The new format is the user's: the card file, the event database and the server learn it.
    QString error;
    if (!StoreCardFormat(format, true, &error) && !error.isEmpty())
        ShowErrorFmt(QStringLiteral("CARDFORMAT_STORE_FAILED"), {name, error});
    return format;
}

// When this runs the name field already holds the new choice while the values are still those of
// the earlier format, which is why FCurrentCardFormat remembers the earlier name.
void TCardForm1::LoadCardFormatExecute() {
    TGenericDataSet* working = Frame()->LocalFormData();
    const QString chosen = working->GetField(kCardFormatNameField);
    TQV_CardFormat* current = FCurrentCardFormat.isEmpty() ? nullptr : Formats().FindItemByName(FCurrentCardFormat);
    if (current && chosen != FCurrentCardFormat && FormatValuesDiffer()) {
        switch (AskYesNoCancel(QStringLiteral("CARDFORMAT_APPLY_CHANGES"), {FCurrentCardFormat})) {
        case mrYes:
            // Yes writes into a user-defined format directly. A predefined one is left as it is,
            // and the changes go into a new format instead.
            if (current->EUserDef()) {
                TakeWorkingCopy(current);
                QString error;
                if (!StoreCardFormat(current, false, &error) && !error.isEmpty())
                    ShowErrorFmt(QStringLiteral("CARDFORMAT_STORE_FAILED"), {current->Name(), error});
            } else {
                // The earlier name goes back first, so that cancelling the prompt leaves name and
                // values belonging together.
                working->SetField(kCardFormatNameField, FCurrentCardFormat);
                if (!SaveCardFormatAs(FCurrentCardFormat)) {
                    // No name for the changes: the old format stays on show.
                    Frame()->updatefield(kCardFormatNameField, true);
                    return;
                }
                // SaveCardFormatAs has put the new format's name into the working copy; the
                // planner's choice is restored before it is loaded.
                working->SetField(kCardFormatNameField, chosen);
            }
            break;
        case mrNo:
            break;
        // Cancel, like any answer other than Yes or No, keeps the edited values and only puts the
        // name back.
        default:
            working->SetField(kCardFormatNameField, FCurrentCardFormat);
            Frame()->updatefield(kCardFormatNameField, true);
            return;
        }
    }
    // A name without a format leaves the values on show as they are.
    if (TQV_CardFormat* format = Formats().FindItemByName(chosen)) BindFormat(format);
    FCurrentCardFormat = chosen;
    RemoveUpdate(FindCardAction(QStringLiteral("CARDFORMAT_REMOVE")));
}

void TCardForm1::SaveAsExecute() {
    SaveCardFormatAs(Frame()->LocalFormData()->GetField(kCardFormatNameField));
}

// An unchanged predefined format is accepted without storing anything. A changed one needs a new
// name: for "A4" the prompt proposes "A4 #1", since "A4" itself is taken. Cancelling that prompt
// keeps the dialog open.
void TCardForm1::ApplyExecute() {
    const QString name = Frame()->LocalFormData()->GetField(kCardFormatNameField);
    TQV_CardFormat* format = Formats().FindItemByName(name);
    // A name that belongs to no format is treated as a predefined format: the values need a
    // format of their own.
    if (!format || (!format->EUserDef() && (Frame()->IsModified() || FormatValuesDiffer()))) {
        if (!SaveCardFormatAs(name.isEmpty() ? QStringLiteral("Card format") : name)) return;
        accept();
        return;
    }
    if (format->EUserDef()) {
        TakeWorkingCopy(format);
        // Binding again renews the snapshot and clears the modified mark. If storing then fails
        // with a message, the dialog stays open although the format in memory already has the new
        // values.
        BindFormat(format);
        QString error;
        if (!StoreCardFormat(format, false, &error) && !error.isEmpty()) {
            ShowErrorFmt(QStringLiteral("CARDFORMAT_STORE_FAILED"), {name, error});
            return;
        }
    }
    accept();
}

// Has to run after each change of the format on show, since the enabled state depends on the name
// in the working copy. The action must not be null.
void TCardForm1::RemoveUpdate(QAction* action) {
    const TQV_CardFormat* format =
        Frame()->LocalFormData() ? Formats().FindItemByName(Frame()->LocalFormData()->GetField(kCardFormatNameField)) : nullptr;
    action->setEnabled(format && format->EUserDef());
}

void TCardForm1::RemoveExecute() {
    const QString name = Frame()->LocalFormData()->GetField(kCardFormatNameField);
    TQV_CardFormat* format = Formats().FindItemByName(name);
    if (!format || !format->EUserDef()) return;
    if (AskYesNo(QStringLiteral("CONFIRM_CARDFORMAT_DELETE"), {name}, 1) != mrYes) return;
    // The frame lets go of the format's data before the format goes.
    FDetachedDataset->Clear();
    // A copy of the working data keeps the fields filled while the frame is bound to no format.
    // After RemoveCardFormat the pointer in format must not be used, so the name is looked up
    // again.
    FDetachedDataset->Assign(Frame()->LocalFormData());
    Frame()->SetDataSet(FDetachedDataset.get());
    QString error;
    if (!RemoveCardFormat(name, &error) && !error.isEmpty())
        ShowErrorFmt(QStringLiteral("CARDFORMAT_STORE_FAILED"), {name, error});
    // A format still found was not removed, so it goes back on show and the list stays as it was.
    if (TQV_CardFormat* kept = Formats().FindItemByName(name)) {
        BindFormat(kept);
        return;
    }
    PublishFormats();
    // With the remembered name cleared, the next load does not ask about changes to a format that
    // is gone. If there is no default format either, the frame stays on the detached copy.
    FCurrentCardFormat.clear();
    if (TQV_CardFormat* fallback = ProgramCards().GetDefaultCardFormat()) {
        BindFormat(fallback);
        FCurrentCardFormat = fallback->Name();
    }
    RemoveUpdate(FindCardAction(QStringLiteral("CARDFORMAT_REMOVE")));
}

// The prompt's values arrive as an untyped pointer in the action's data, which must point to a
// TGenericDataSet. Disabling the action is how a name is refused; a good name leaves the state
// alone, as nothing here enables it again. An empty name is refused without a message.
void TCardForm1::ValidateNameExecute() {
    QAction* action = FindCardAction(QStringLiteral("NEWCARDNAME_VALIDATE"));
    auto* values = static_cast<TGenericDataSet*>(action->data().value<void*>());
    const QString name = values ? values->GetField(QStringLiteral("QUERYRESULT")).trimmed() : QString();
    if (name.isEmpty()) {
        action->setEnabled(false);
        return;
    }
    if (Formats().FindItemByName(name)) {
        ShowInformationFmt(QStringLiteral("CARDFORMATNAME_ALREADY_EXISTS"), {name});
        action->setEnabled(false);
    }
}

// Draws in millimetres and lets the canvas scale them. A 200 x 300 page in a 112 x 312 area has a
// box of 100 x 300, so the scale is min(0.5, 1) = 0.5, and the 100 x 150 sheet starts 75 below the
// top of the box.
void TCardForm1::PaintCardFormatPreview(QWidget* area, QPainter& canvas, const QRect& rect) {
    const TGenericDataSet* data = Frame()->LocalFormData();
    if (!data) return;
    const auto mm = [data](const char* field) {
        return double(ClampCardLength(ParseLengthMM(data->GetField(QLatin1String(field)))));
    };
    const double pageW = mm("PAGE_WIDTH");
    const double pageH = mm("PAGE_HEIGHT");
    // The scale divides by both page sizes, so a page without width or height is not drawn.
    if (pageW <= 0 || pageH <= 0) return;
    const double cardW = mm("CARD_WIDTH");
    const double cardH = mm("CARD_HEIGHT");
    const int cols = std::clamp(StrToIntZero(data->GetField(QStringLiteral("CARD_COLCOUNT")).trimmed()), 0, MaxCardCells);
    const int rows = std::clamp(StrToIntZero(data->GetField(QStringLiteral("CARD_ROWCOUNT")).trimmed()), 0, MaxCardCells);
    const QRectF box = QRectF(rect).adjusted(6, 6, -6, -6);
    const double scale = std::min(box.width() / pageW, box.height() / pageH);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.translate(box.left() + (box.width() - pageW * scale) / 2, box.top() + (box.height() - pageH * scale) / 2);
    canvas.scale(scale, scale);
    // A pen of width 0 stays one pixel wide whatever the scale; any other width would be read as
    // millimetres.
    canvas.setPen(QPen(area->palette().color(QPalette::Dark), 0));
    canvas.setBrush(Qt::white);
    canvas.drawRect(QRectF(0, 0, pageW, pageH));
    // Each count alone may reach MaxCardCells, so the product is limited too, which bounds the
    // work of one repaint. It is formed in 64 bits so that it cannot overflow.
    if (cardW > 0 && cardH > 0 && qint64(cols) * rows <= MaxCardCells) {
        canvas.setPen(QPen(QColor(0x50, 0x64, 0xA0), 0));
        canvas.setBrush(QColor(0xDC, 0xE6, 0xFA));
        const double left = mm("CARD_MARGIN_LEFT");
        const double top = mm("CARD_MARGIN_TOP");
        const double colsep = mm("CARD_COLSEP");
        const double rowsep = mm("CARD_ROWSEP");
        // With a left margin of 10, cards 90 wide and a gap of 5, column 2 starts at 10 + 2 * 95 =
        // 200.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                canvas.drawRect(QRectF(left + c * (cardW + colsep), top + r * (cardH + rowsep), cardW, cardH));
    }
    canvas.restore();
}

int TCardForm1::EditCardFormat(QWidget* owner, const QString& formatName, QString* chosenFormat) {
    TCardForm1 form(owner);
    form.setAutoFillBackground(true);
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, QColor(226, 226, 240));
    form.setPalette(pal);
    TCardForm1* self = &form;
    // The frame asks for a paint procedure by field id, and only the preview field gets one.
    // Capturing the form's address holds because the form lives on this stack frame until exec has
    // returned.
    form.BuildFrame(kCardFormatFormId, {}, [self](const QString& id, std::function<void(QWidget*, QPainter&, const QRect&)>& proc) {
        if (id.compare(QLatin1String("CARD_FORMAT_PREVIEW"), Qt::CaseInsensitive) == 0)
            proc = [self](QWidget* area, QPainter& canvas, const QRect& rect) { self->PaintCardFormatPreview(area, canvas, rect); };
        else
            proc = nullptr;
    });
    form.Frame()->ApplyAnchors();
    form.Frame()->NameControlsAfterFields();
    TGenericDataSet empty;
    TQV_CardFormat* format = ProgramCards().Formats().FindItemByName(formatName);
    if (!format) format = ProgramCards().GetDefaultCardFormat();
    if (format) {
        form.BindFormat(format);
        // Changes to the format shown first are asked about like any other's.
        form.FCurrentCardFormat = format->Name();
    } else {
        form.Frame()->SetDataSet(&empty);
        form.KeepOriginal();
    }
    const int result = form.exec() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
    // On Rejected the caller's string is left untouched.
    if (result == QDialog::Accepted && chosenFormat)
        *chosenFormat = form.Frame()->LocalFormData()->GetField(kCardFormatNameField);
    // The empty set is declared after the form and so is destroyed before it; unbinding keeps the
    // frame from pointing to a data set that is gone.
    form.Frame()->SetDataSet(nullptr);
    return result;
}

} // namespace qv
