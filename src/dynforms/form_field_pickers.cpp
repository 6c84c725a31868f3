/*
 * Builds the controls behind five kinds of form field and turns their state into the text the form
 * stores, plus a self-painted hover button. Instantiate creates a control, connects its signals
 * and ends with UpdateControlState; from then on SetData carries text into the control, and user
 * changes go out through FieldChange, with GetData supplying the text. Before Instantiate the
 * control pointers are null, which the methods test for. Flags set during a field's own change,
 * and blocked signals, keep a value just written from being taken for a new one. The check box
 * over several fields has no value of its own and works directly on the frame's form data.
 */
#include "dynforms/form_field_pickers.h"

#include "controls/color_pick_combo.h"
#include "controls/time_edit.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_page.h"
#include "eventdata/form_program.h"
#include "eventdata/generic_data_set.h"
#include "foundation/comma_text.h"
#include "foundation/date_time.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"

#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolButton>

#include <algorithm>

namespace qv {

// --- TIME ---------------------------------------------------------------------------------

TTimeEdit* TFormField_Time::TimeEdit() const {
    return qobject_cast<TTimeEdit*>(fControlWidget.data());
}

void TFormField_Time::Instantiate() {
    auto* edit = new TTimeEdit(OwnerWidget());
    edit->setFont(OwnerWidget()->font());
    edit->SetDelimiters(QStringLiteral("::,"));
    edit->SetRange(4, 2);
    PlaceControl(edit, 20);
    // The edit is also the context object of both connections, so they end with it and cannot call
    // into a field whose edit is gone.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { FieldChange(); });
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] { FieldExit(); });
    UpdateControlState();
}

void TFormField_Time::SetData(const QString& datval) {
    TTimeEdit* edit = TimeEdit();
    if (!edit) return;
    const QString text = datval.trimmed();
    // A default QTime is invalid, so text that none of the formats below can read fails the final
    // test and the edit keeps its time. "14:30" is no ISO date-time but is an ISO time; "2:30 PM"
    // gets as far as the user's own formats.
    QTime time;
    if (text.isEmpty()) {
        time = QTime(0, 0);
    } else if (const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs); dt.isValid()) {
        time = dt.time();
    } else if (const QTime iso = QTime::fromString(text, Qt::ISODateWithMs); iso.isValid()) {
        time = iso;
    } else {
        time = ProgramLocale().toTime(text, QLocale::ShortFormat);
        if (!time.isValid()) time = ProgramLocale().toTime(text, QLocale::LongFormat);
    }
    // Anything else leaves the time as it is.
    if (time.isValid() && edit->Time() != time) edit->SetTime(time);
}

QString TFormField_Time::GetData() const {
    if (!TimeEdit()) return QString();
    // The fixed day only gives the time a date to travel with; SetData takes the time part of a
    // date-time and ignores its date.
    return DateTimeToISO8601(TDateTime::FromDateTime(QDate(1899, 12, 30), TimeEdit()->Time()), true);
}

void TFormField_Time::UpdateControlState() {
    if (TTimeEdit* edit = TimeEdit()) {
        const bool writable = EffectivelyEnabled();
        edit->setReadOnly(!writable);
        SetWritableStyle(edit, writable);
    }
}

// --- FILEPATH -----------------------------------------------------------------------------

TFormField_Folder::TFormField_Folder(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    fBrowserTitle = FormAttribute(a.attribs, QStringLiteral("@browser-title"));
    if (fBrowserTitle.isEmpty())
        fBrowserTitle = LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("BROWSE_FOLDER_TITLE"),
                                       QStringLiteral("Select a folder"));
}

TFormField_Folder::~TFormField_Folder() {
    // The button is a second control next to the edit, so this class removes it itself. The
    // QPointer is null if the owner widget has already deleted it, and deleting null does nothing.
    if (fBrowser) QObject::disconnect(fBrowser.data(), nullptr, nullptr, nullptr);
    delete fBrowser.data();
}

QLineEdit* TFormField_Folder::Edit() const {
    return qobject_cast<QLineEdit*>(fControlWidget.data());
}

void TFormField_Folder::Instantiate() {
    auto* edit = new QLineEdit(OwnerWidget());
    // The edit must be placed first, because the button takes its position and height from it.
    PlaceControl(edit, fheight > 20 ? fheight : 20);
    fBrowser = new QToolButton(OwnerWidget());
    fBrowser->setText(QStringLiteral("..."));
    fBrowser->setObjectName(QStringLiteral("BrowseButton"));
    // 22 pixels wide, or as wide as the style needs for "...".
    fBrowser->setGeometry(edit->x() + edit->width(), fpos.y(),
                          std::max(22, fBrowser->sizeHint().width()), edit->height());
    PrepareControl(fBrowser);
    // The flag covers the whole FieldChange call. If that call leads back into SetData, the
    // half-typed text does not become fLastValue, and FolderExit still has a folder to return to.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] {
        FInOwnChange = true;
        FieldChange();
        FInOwnChange = false;
    });
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] { FolderExit(); });
    QObject::connect(fBrowser.data(), &QToolButton::clicked, fBrowser.data(), [this] { BrowseFolderClick(); });
    UpdateControlState();
}

void TFormField_Folder::SetData(const QString& datval) {
    // A folder bound from the data is the last accepted one; typing is not.
    if (!FInOwnChange) fLastValue = datval;
    // Setting equal text again would move the cursor to the end while the user is typing.
    if (QLineEdit* edit = Edit(); edit && edit->text() != datval) edit->setText(datval);
}

QString TFormField_Folder::GetData() const {
    return Edit() ? Edit()->text() : QString();
}

bool TFormField_Folder::GetControlSize(QSize& cs) const {
    if (!TFormFieldLabelled::GetControlSize(cs)) return false;
    cs.rwidth() += fBrowser ? fBrowser->width() : 22;
    return true;
}

void TFormField_Folder::SetVisible(bool bVisible) {
    TFormFieldLabelled::SetVisible(bVisible);
    if (fBrowser) fBrowser->setVisible(bVisible);
}

// BrowseFolderClick does not ask whether the field is writable; disabling the button together with
// the edit is what keeps a read-only folder from being changed by the picker.
void TFormField_Folder::UpdateControlState() {
    if (QLineEdit* edit = Edit()) {
        const bool writable = EffectivelyEnabled();
        edit->setReadOnly(!writable);
        SetWritableStyle(edit, writable);
        if (fBrowser) fBrowser->setEnabled(writable);
    }
}

void TFormField_Folder::RestoreLastValue() {
    if (QLineEdit* edit = Edit()) {
        // The text differs from fLastValue when FolderExit calls this, so setText fires
        // textChanged and the form gets the old folder back as well.
        edit->setText(fLastValue);
        edit->setFocus();
    }
}

void TFormField_Folder::BrowseFolderClick() {
    QLineEdit* edit = Edit();
    if (!edit) return;
    // The edit loses the focus to the picker: no exit check meanwhile.
    FInExit = true;
    const QString chosen = BrowseForFolder(fBrowserTitle, edit->text().trimmed(), true);
    // An empty result leaves both the text and fLastValue alone. A chosen folder becomes the last
    // accepted one at once, so the next FolderExit finds nothing to check.
    if (!chosen.isEmpty()) {
        edit->setText(QDir::toNativeSeparators(chosen));
        fLastValue = edit->text();
    }
    FInExit = false;
}

// Decides whether the typed folder is kept. With "C:\A" accepted last and a missing "C:\B" typed,
// OK creates "C:\B" and makes it the new fLastValue, while Cancel puts "C:\A" back. FInExit stays
// set throughout, because the message boxes take the focus and can make the edit report another
// exit.
void TFormField_Folder::FolderExit() {
    QLineEdit* edit = Edit();
    if (!edit || FInExit || edit->text() == fLastValue) return;
    FInExit = true;
    const QString path = edit->text().trimmed();
    bool accepted = true;
    // Empty text is accepted without a question. The name of an existing file is not a folder
    // either, so it leads to the question, then mkpath fails and the error is shown.
    if (!path.isEmpty() && !QFileInfo(path).isDir()) {
        if (AskOkCancel(QStringLiteral("CONFIRM_DIR_CREATE"), {QDir::toNativeSeparators(path)}) != mrOk) {
            accepted = false;
        } else if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) {
            ShowErrorFmt(QStringLiteral("DIR_CREATE_ERROR"), {QDir::toNativeSeparators(path)});
            accepted = false;
        }
    }
    // The untrimmed text is stored, because the test at the top compares it with the edit's
    // untrimmed text; a trimmed copy would start the check again at each exit.
    if (accepted) fLastValue = edit->text();
    else RestoreLastValue();
    FInExit = false;
}

// --- MULTICHECK ---------------------------------------------------------------------------

TFormField_MultiCheck::TFormField_MultiCheck(const TFormFieldArgs& a) : TFormField(a) {
    fDependentFields = CommaTextToList(fid);
    // An empty name would count in the list size that SetData compares with, and the box might
    // never show as checked.
    fDependentFields.removeAll(QString());
    // Never bound as one field: it writes its listed fields itself.
    fid.clear();
}

TFormField_MultiCheck::~TFormField_MultiCheck() {
    if (fControl) QObject::disconnect(fControl.data(), nullptr, nullptr, nullptr);
    delete fControl.data();
}

QCheckBox* TFormField_MultiCheck::CheckBox() const {
    return fControl.data();
}

void TFormField_MultiCheck::Instantiate() {
    auto* box = new QCheckBox(fdesc, OwnerWidget());
    box->setTristate(true);
    box->move(fpos.x() + flwidth, fpos.y());
    box->resize(fwidth > 0 ? fwidth : box->sizeHint().width(), box->sizeHint().height());
    fControl = box;
    PrepareControl(box);
    // The clicked signal comes from user clicks and not from setCheckState, so SetData can set the
    // box without starting Click.
    QObject::connect(box, &QCheckBox::clicked, box, [this] { Click(); });
    UpdateControlState();
}

// The parameter hides the member fid, which the constructor has emptied.
bool TFormField_MultiCheck::ListsField(const QString& fid) const {
    return fDependentFields.contains(fid, Qt::CaseInsensitive);
}

void TFormField_MultiCheck::SetData(const QString&) {
    if (!fControl) return;
    // Counts the listed fields that are true: two of three give the greyed state. The test for
    // zero comes first, so an empty list shows as unchecked.
    int set = 0;
    for (const QString& id : fDependentFields)
        if (StrToBoolDefault(FFrame->LocalFormData()->GetField(id), false)) ++set;
    const Qt::CheckState state = set == 0                          ? Qt::Unchecked
                                 : set == fDependentFields.size() ? Qt::Checked
                                                                  : Qt::PartiallyChecked;
    const QSignalBlocker block(fControl.data());
    fControl->setCheckState(state);
}

// Qt has already moved the box on when this runs, in the order unchecked, greyed, checked. From
// unchecked it arrives greyed and from greyed it arrives checked, and both mean that all fields
// are set; from checked it arrives unchecked, which clears them.
void TFormField_MultiCheck::Click() {
    if (!fControl) return;
    // A click on a greyed box checks it; on a checked one unchecks it.
    const bool checked = fControl->checkState() != Qt::Unchecked;
    const QString value = checked ? QStringLiteral("1") : QStringLiteral("0");
    // All values are stored before the first update, so nothing that reacts to an update sees the
    // list half written.
    for (const QString& id : fDependentFields) FFrame->LocalFormData()->SetField(id, value);
    for (const QString& id : fDependentFields) FFrame->updatefield(id, false);
    // Reads the fields back, which turns the greyed state left by a click on an unchecked box into
    // checked.
    SetData(QString());
}

bool TFormField_MultiCheck::GetControlSize(QSize& cs) const {
    if (!fControl) return false;
    cs = QSize(fControl->width() + flwidth, fControl->height());
    return true;
}

QWidget* TFormField_MultiCheck::GetWinControl() const {
    return fControl.data();
}

bool TFormField_MultiCheck::SetFocus() {
    if (!fControl || !fControl->isEnabled()) return false;
    fControl->setFocus();
    return true;
}

void TFormField_MultiCheck::SetVisible(bool bVisible) {
    if (fControl) fControl->setVisible(bVisible);
}

void TFormField_MultiCheck::UpdateControlState() {
    if (fControl) fControl->setEnabled(EffectivelyEnabled());
}

// --- TRACKBAR -----------------------------------------------------------------------------

TFormField_TrackBar::TFormField_TrackBar(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    fMaxValue = StrToIntDefault(FormAttribute(a.attribs, QStringLiteral("@max-value")), 32767);
    fMinValue = StrToIntDefault(FormAttribute(a.attribs, QStringLiteral("@min-value")), 0);
}

QSlider* TFormField_TrackBar::TrackBar() const {
    return qobject_cast<QSlider*>(fControlWidget.data());
}

void TFormField_TrackBar::Instantiate() {
    auto* slider = new QSlider(Qt::Horizontal, OwnerWidget());
    // A maximum below the minimum gives a range of one value: 10 and 5 become 10 to 10.
    slider->setRange(fMinValue, std::max(fMinValue, fMaxValue));
    slider->setSingleStep(1);
    slider->setPageStep(1);
    // The signal is connected further down, so the starting value is not reported as a change.
    slider->setValue(fMinValue);
    PlaceControl(slider, 22);
    QObject::connect(slider, &QSlider::valueChanged, slider, [this] { FieldChange(); });
    UpdateControlState();
}

void TFormField_TrackBar::SetData(const QString& datval) {
    if (QSlider* slider = TrackBar()) {
        const int value = StrToIntZero(datval);
        // The slider limits the number to its range: 150 on a range of 0 to 100 shows as 100, and
        // GetData then returns "100".
        if (slider->value() != value) slider->setValue(value);
    }
}

QString TFormField_TrackBar::GetData() const {
    return TrackBar() ? QString::number(TrackBar()->value()) : QString();
}

bool TFormField_TrackBar::GetControlSize(QSize& cs) const {
    if (!fControlWidget) return false;
    cs = QSize(fControlWidget->width() + flwidth, fControlWidget->height());
    return true;
}

void TFormField_TrackBar::UpdateControlState() {
    if (fControlWidget) fControlWidget->setEnabled(EffectivelyEnabled());
}

// An attribute that is missing or unreadable keeps the present value. The limits are stored even
// without a slider, so Instantiate picks them up later.
void TFormField_TrackBar::SetFieldProperties(const QStringList& AValues) {
    fMinValue = StrToIntDefault(FormAttribute(AValues, QStringLiteral("@min-value")), fMinValue);
    fMaxValue = StrToIntDefault(FormAttribute(AValues, QStringLiteral("@max-value")), fMaxValue);
    if (QSlider* slider = TrackBar()) {
        // Narrowing the range also moves the value: 80 on a new range of 0 to 50 becomes 50, and
        // that change goes out through FieldChange.
        slider->setRange(fMinValue, std::max(fMinValue, fMaxValue));
        // The default is isHidden and not isVisible, because isVisible is also false while a
        // parent is hidden and the slider would then be hidden for its own part too.
        const bool visible = StrToBoolDefault(FormAttribute(AValues, QStringLiteral("@visible")),
                                              !slider->isHidden());
        SetVisible(visible);
    }
    const QString description = FormAttribute(AValues, QStringLiteral("@description"));
    if (!description.isEmpty()) {
        fdesc = description;
        if (auto* label = qobject_cast<QLabel*>(fLabel.data())) label->setText(description);
    }
}

// --- COLOR --------------------------------------------------------------------------------

TColorPickCombo* TFormField_Color::ColorCombo() const {
    return qobject_cast<TColorPickCombo*>(fControlWidget.data());
}

void TFormField_Color::Instantiate() {
    auto* combo = new TColorPickCombo(OwnerWidget());
    // No colour is neither offered nor set.
    combo->SetAllowNoColor(false);
    PlaceControl(combo, 20);
    QObject::connect(combo, &TColorPickCombo::Changed, combo, [this] {
        // The colour written is not read back while the combo is still changing.
        FInOwnChange = true;
        FieldChange();
        FInOwnChange = false;
    });
    UpdateControlState();
}

void TFormField_Color::SetData(const QString& datval) {
    TColorPickCombo* combo = ColorCombo();
    if (!combo || FInOwnChange) return;
    const QString text = datval.trimmed();
    bool ok = false;
    quint32 argb = 0;
    if (text.startsWith(u'#')) {
        // More than 32 bits of digits makes ok false, which ends in the black fallback.
        argb = text.mid(1).toUInt(&ok, 16);
    } else {
        const qint64 number = text.toLongLong(&ok);
        // Signed and unsigned spellings of the same 32 bits are both taken: -16777216 and
        // 4278190080 each give 0xFF000000.
        ok = ok && number >= INT32_MIN && number <= qint64(UINT32_MAX);
        argb = quint32(number);
    }
    if (!ok) argb = 0xFF000000u;
    // A colour coming from the form must not be reported back to it through Changed.
    const QSignalBlocker block(combo);
    combo->SetActiveGPColor(argb);
}

QString TFormField_Color::GetData() const {
    TColorPickCombo* combo = ColorCombo();
    if (!combo) return QString();
    // The OR fills the alpha byte, so 0x80FF0000 is written as "#FFFF0000".
    const quint32 argb = combo->NoColor() ? 0u : (combo->GetActiveGPColor() | 0xFF000000u);
    return u'#' + QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

void TFormField_Color::UpdateControlState() {
    if (fControlWidget) fControlWidget->setEnabled(EffectivelyEnabled());
}

// --- TBtnActionPaintBox -------------------------------------------------------------------

TBtnActionPaintBox::TBtnActionPaintBox(QWidget* parent) : QWidget(parent) {
    FTimer.setInterval(50);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { HoverTimer(); });
    // Without tracking, Qt sends move events only while a button is held, and the box would not
    // turn hot on mere hovering.
    setMouseTracking(true);
}

// Polls the cursor position until it has left the box. Leaving also drops the pushed state, so
// coming back with the button still held and releasing it is no click.
void TBtnActionPaintBox::HoverTimer() {
    if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
    FTimer.stop();
    FHot = false;
    FPushed = false;
    update();
}

void TBtnActionPaintBox::mouseMoveEvent(QMouseEvent* event) {
    // The running timer doubles as the mark for being hot, so entering the box causes one repaint
    // and further moves cause none.
    if (!FTimer.isActive()) {
        FTimer.start();
        FHot = true;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void TBtnActionPaintBox::mousePressEvent(QMouseEvent* event) {
    if (!FPushed) {
        FPushed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void TBtnActionPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    // The state is kept aside because the pushed look is dropped before the handlers run; a
    // handler may open a dialog, and the button should not stay drawn as pressed behind it.
    const bool wasPushed = FPushed;
    if (FPushed) {
        FPushed = false;
        update();
    }
    // Any mouse button pushes the box, but only a left release inside it counts as a click.
    if (wasPushed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        if (OnButtonClicked) OnButtonClicked(this);
    }
    QWidget::mouseReleaseEvent(event);
}

void TBtnActionPaintBox::paintEvent(QPaintEvent*) {
    if (!OnPaint) return;
    // The painter lives only for this call, so OnPaint must not keep it.
    QPainter painter(this);
    OnPaint(painter, this);
}

} // namespace qv
