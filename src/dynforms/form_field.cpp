/*
 * Holds what the field types of a form share: reading layout attributes, building choice lists,
 * passing on user changes and keeping the enabled, visible and error state. The constructor
 * registers conditions with the frame but evaluates none, as the derived class has no control yet.
 * A change in a control runs through FieldChange, which writes the working copy, has the frame
 * refresh the field, clears exclusive choices elsewhere and then triggers the event action.
 * UpdateDependencies carries a change on to fields and pages with conditions and to formula
 * fields. Derived types take part through virtual methods such as GetData, SetVisible and
 * UpdateControlState.
 */
#include "dynforms/form_field.h"

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_conditions.h"
#include "dynforms/form_page.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/comma_text.h"
#include "foundation/font_mapping.h"
#include "foundation/lang_ini_file.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"

#include <QAction>
#include <QCollator>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>

namespace qv {

// The ^ and $ bind the pattern to the entire text, so an address in the middle of other words does
// not pass.
const QString kEmailAddressPattern = QStringLiteral(
    "(^[a-zA-Z0-9_.+-]+@[a-zA-Z\\.0-9-]+\\.[a-zA-Z0-9-.]+)([\\ ]*[;,].[\\ ]*[a-zA-Z0-9_.+-]+@["
    "a-zA-Z\\.0-9-]+\\.[a-zA-Z0-9-.]+)*$");

// Keys must be upper case, because the text is upper-cased before the lookup. "TEXT" has no entry
// and reaches fftText through the default, as does a misspelt keyword.
TFormFieldType StrToFormFieldType(const QString& text) {
    static const QHash<QString, TFormFieldType> kTypes = {
        {QStringLiteral("PASSWORD"), fftPassword}, {QStringLiteral("BLOCK"), fftBlock},
        {QStringLiteral("NUMERIC"), fftNumeric}, {QStringLiteral("AMOUNT"), fftAmount},
        {QStringLiteral("MONEY"), fftMoney}, {QStringLiteral("DATE"), fftDate},
        {QStringLiteral("TIME"), fftTime}, {QStringLiteral("CHECK"), fftCheck},
        {QStringLiteral("RADIO"), fftRadio}, {QStringLiteral("BUTTON"), fftButton},
        {QStringLiteral("LABEL"), fftLabel}, {QStringLiteral("FILEPATH"), fftFilePath},
        {QStringLiteral("HIDDEN"), fftHidden}, {QStringLiteral("COMBO"), fftCombo},
        {QStringLiteral("EDITCOMBO"), fftEditCombo}, {QStringLiteral("GUESTCOMBO"), fftGuestCombo},
        {QStringLiteral("GROUPCOMBO"), fftGroupCombo}, {QStringLiteral("ROLECOMBO"), fftRoleCombo},
        {QStringLiteral("IMAGECOMBO"), fftImageCombo},
        {QStringLiteral("MULTICHECK"), fftMultiCheck},
        {QStringLiteral("TRACKBAR"), fftTrackbar}, {QStringLiteral("COLOR"), fftColorPicker},
        {QStringLiteral("LISTBOX"), fftListBox}, {QStringLiteral("LISTVIEW"), fftListView},
        {QStringLiteral("DBLISTVIEW"), fftDBListView}, {QStringLiteral("GUESTLIST"), fftGuestList},
        {QStringLiteral("ROLELIST"), fftRoleList}, {QStringLiteral("IMAGELIST"), fftImageList},
        {QStringLiteral("GRID"), fftGrid}, {QStringLiteral("IMPORTGRID"), fftImportGrid},
        {QStringLiteral("RELATIONGRID"), fftRelationGrid},
        {QStringLiteral("CONDITIONGRID"), fftConditionGrid},
        {QStringLiteral("FIELDSEL"), fftFieldSel}, {QStringLiteral("FIELDMAP"), fftFieldMap},
        {QStringLiteral("TICKETSEL"), fftTicketSel},
        {QStringLiteral("TRANSFER"), fftTransferButtons},
        {QStringLiteral("RENDERAREA"), fftRenderArea}, {QStringLiteral("BITBUTTON"), fftBitButton},
        {QStringLiteral("PROGRESS"), fftProgress}};
    return kTypes.value(text.toUpper(), fftText);
}

namespace {

// Stricter than StrToBoolDefault: only lower-case "true" counts, so "True" or "1" leaves the flag
// off.
bool ExactlyTrue(const QStringList& attribs, const QString& name) {
    return FormAttribute(attribs, name) == QLatin1String("true");
}

} // namespace

QString DataTextOf(const QString& key) {
    return LocalizeString(QStringLiteral("DATA_TEXT"), key, key);
}

QString DataValueText(const QString& value) {
    const TQVLangInifile* store = LanguageStore();
    if (!store || value.isEmpty()) return value;
    return store->GetString(QStringLiteral("DATA_TEXT"), value, value);
}

bool HasDataText(const QString& key) {
    const TQVLangInifile* store = LanguageStore();
    // A control character serves as the default that no real translation is expected to equal.
    // Comparing with the key instead would miss a translation that reads the same as its key.
    const QString none(QChar(0x1F));
    return store && !key.isEmpty() && store->GetString(QStringLiteral("DATA_TEXT"), key, none) != none;
}

// Runs before the derived part exists, so it may store this in the frame's maps and in the formula
// but must not call the virtual methods. The formula is only parsed here; its operands can be
// looked up once the form's other fields exist.
TFormField::TFormField(const TFormFieldArgs& a)
    : FFrame(a.frame), FPage(a.page), fid(a.id), FType(a.type), fpos(a.pos), fwidth(a.width),
      flwidth(a.labelwidth), fdesc(a.desc) {
    TdynamicFrame* frame = a.frame;
    const QStringList& AValues = a.attribs;
    const auto attr = [&AValues](const char* name) {
        return FormAttribute(AValues, QLatin1String(name));
    };
    flwordwrap = StrToBoolDefault(attr("@label-wordwrap"), false);
    fanchors = StrToAnchorSides(attr("@anchors"), akLeft | akTop);
    const QString exclude = attr("@exclude-link");
    if (!exclude.isEmpty()) FXORFields = DelimitedTextToList(exclude, u'|');
    fheight = StrToIntZero(attr("@height"));
    fevent = attr("@event");
    fmaxlength = StrToIntZero(attr("@max-length"));
    fapplyimmediate = ExactlyTrue(AValues, QStringLiteral("@apply-immediate"));
    fmandatory = ExactlyTrue(AValues, QStringLiteral("@mandatory"));
    if (attr("@validate") == QLatin1String("email-address")) fvalidate = kEmailAddressPattern;
    freadonly = ExactlyTrue(AValues, QStringLiteral("@readonly"));
    FIgnoreModify = ExactlyTrue(AValues, QStringLiteral("@ignore-modify"));
    const QString fontname = attr("@fontname");
    const QString fontsize = attr("@fontsize");
    if (!fontname.isEmpty() || !fontsize.isEmpty()) {
        // Starting from the frame's font means that a field giving only a size keeps the frame's
        // family, and the other way round. A size that is not a positive whole number, such as
        // "12pt", is ignored.
        FFont = std::make_unique<QFont>(frame->font());
        if (!fontname.isEmpty()) FFont->setFamily(PlatformFontFamily(fontname));
        bool ok = false;
        const int size = fontsize.toInt(&ok);
        if (ok && size > 0) FFont->setPointSize(size);
    }
    const QString update = attr("@update-field");
    if (!update.isEmpty()) AddUpdateDep(update);
    const QString formula = attr("@formula");
    if (!formula.isEmpty()) FFormula = std::make_unique<TFieldFormula>(this, formula);
    const QString enabled = attr("@enabled");
    // A plain "false" switches the field off without conditions, so UpdateEnabled leaves it alone
    // and only SetEnabled can switch it on. Other text is a condition list; "true" has no operator
    // and therefore always holds.
    if (enabled.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        fenabled = false;
    } else if (!enabled.isEmpty()) {
        FEnableConditions = std::make_unique<TFieldConditions>(enabled);
        FEnableConditions->RegisterUpdate(frame, this);
    }
    const QString visible = attr("@visible");
    if (!visible.isEmpty()) {
        FVisibleConditions = std::make_unique<TFieldConditions>(visible);
        FVisibleConditions->RegisterUpdate(frame, this);
    }
}

// Defined here because the unique_ptr members need the complete condition and formula types. The
// frame's update maps hold plain pointers to fields, so they must be cleared before DoUpdate could
// reach a destroyed one.
TFormField::~TFormField() = default;

QWidget* TFormField::OwnerWidget() const {
    return FPage ? static_cast<QWidget*>(FPage) : static_cast<QWidget*>(FFrame);
}

void TFormField::ApplyAnchors() {
    if (QWidget* control = GetWinControl()) FDesignRect = control->geometry();
}

// Works from the rectangle saved by ApplyAnchors and not from the current one, so delta is the
// total growth since then and repeated resizes do not add up. For left 10, width 100 and a growth
// of 50, left and right anchors give width 150, while right alone gives left 60. A size cut to 0
// comes back when the owner grows again.
void TFormField::FollowOwnerResize(QSize delta) {
    QWidget* control = GetWinControl();
    if (!control || FDesignRect.isEmpty()) return;
    QRect r = FDesignRect;
    if (fanchors & akRight) {
        if (fanchors & akLeft) r.setWidth(std::max(FDesignRect.width() + delta.width(), 0));
        else r.moveLeft(FDesignRect.left() + delta.width());
    }
    if (fanchors & akBottom) {
        if (fanchors & akTop) r.setHeight(std::max(FDesignRect.height() + delta.height(), 0));
        else r.moveTop(FDesignRect.top() + delta.height());
    }
    control->setGeometry(r);
}

// Without conditions SetVisible is not called at all, so a visibility set in another way stays.
void TFormField::UpdateVisibility() {
    if (!FVisibleConditions) return;
    FShown = FVisibleConditions->Evaluate(FFrame);
    SetVisible(FShown);
}

QSize TFormField::CalcSize() const {
    QSize cs;
    if (GetControlSize(cs)) return cs;
    // Fallback for types that do not report a control size: caption and control side by side, 24
    // pixels high.
    return QSize(flwidth + fwidth, 24);
}

void TFormField::SetEnabled(bool enabled) {
    fenabled = enabled;
    UpdateControlState();
}

// The two flags stay separate so that disabling and re-enabling the form does not lose a field's
// own state.
bool TFormField::EffectivelyEnabled() const {
    return fenabled && FFrame->GetFormEnabled();
}

void TFormField::SetError(bool error) {
    ferror = error;
    UpdateError();
}

void TFormField::AddUpdateDep(const QString& id) {
    if (!FUpdateDeps.contains(id, Qt::CaseInsensitive)) FUpdateDeps.append(id);
}

// Reaches dependants in two ways: the maps serve fields and pages whose conditions name this
// field, FUpdateDeps serves "@update-field" targets and the formulas that sum it. An id the frame
// does not know is skipped.
void TFormField::UpdateDependencies() {
    FFrame->UpdateMap().DoUpdate(fid);
    FFrame->PageUpdateMap().DoUpdate(fid);
    for (const QString& dep : FUpdateDeps) {
        if (TFormField* field = FFrame->GetField(dep)) {
            field->UpdateVisibility();
            field->UpdateFormula();
        }
    }
}

void TFormField::UpdateEnabled() {
    if (!FEnableConditions) return;
    // Replaces whatever SetEnabled stored before; for a field with conditions, the conditions win
    // at each update.
    fenabled = FEnableConditions->Evaluate(FFrame);
    UpdateControlState();
}

void TFormField::AddOption(const QString& choice, const QString& display) {
    // The choice already carries its display text after the bar, so the display argument is not
    // used.
    if (choice.contains(u'|')) {
        foptions.append(choice);
        return;
    }
    QString shown;
    if (!display.isEmpty())
        shown = display.startsWith(u'$') ? DataTextOf(display.mid(1)) : display;
    else
        // A choice of a group (the group, its title and the choice, the choice after a section
        // sign) is shown by its own text.
        shown = DataTextOf(choice.mid(choice.indexOf(u'\u00A7') + 1));
    foptions.append(choice + u'|' + shown);
}

void TFormField::AddOptionElement(const QStringList& attribs) {
    QString choice = FormAttribute(attribs, QStringLiteral("@choice"));
    const QString group = FormAttribute(attribs, QStringLiteral("@group"));
    if (!group.isEmpty()) {
        const QString title = FormAttribute(attribs, QStringLiteral("@group-title"));
        // Group "G", title "T" and choice "C" become "G/T§C"; without a title it is "G§C".
        // AddOption uses the section sign to show only "C" when no display text is given.
        choice = (title.isEmpty() ? group : group + u'/' + title) + u'\u00A7' + choice;
    }
    AddOption(choice, FormAttribute(attribs, QStringLiteral("@display")));
}

void TFormField::AddOptionSet(const QStringList& attribs) {
    QString name = FormAttribute(attribs, QStringLiteral("@choice-set"));
    // Only the first set is remembered, and its name is stored with a leading "$" still in place,
    // so that a later reading translates it again. Options present at this point count as fixed.
    if ((FType == fftCombo || FType == fftEditCombo) && FChoiceSet.isEmpty()) {
        FChoiceSet = name;
        FFixedOptions = foptions.size();
    }
    const bool translate = name.startsWith(u'$');
    if (translate) name = name.mid(1);
    IQVDataServices* services = GetDataServices();
    QString value = services ? services->ReadConfigString(QStringLiteral("Value Sets"), name,
                                                          QString())
                             : QString();
    if (value.startsWith(u'%')) value = EvaluateFormValue(value);
    QStringList entries;
    if (value.contains(u'@')) {
        for (const QString& item : CommaTextToList(value)) {
            if (!item.startsWith(u'@')) {
                entries.append(item);
                continue;
            }
            // An item starting with "@" is evaluated and may yield several entries. Only these are
            // checked for duplicates: with "a,@x" and x giving "a,b" the result is a, b. Items
            // written out in the set are appended unchecked.
            for (const QString& sub : CommaTextToList(EvaluateFormValue(item)))
                if (!entries.contains(sub)) entries.append(sub);
        }
    } else {
        entries = CommaTextToList(value);
    }
    struct TEntry {
        QString choice;
        QString display;
    };
    QList<TEntry> list;
    // An entry with a bar brings its own display text, even in a translated set. In an
    // untranslated set "$VIP" is shown as the translation of "VIP", but the stored choice keeps
    // the "$".
    for (const QString& entry : entries) {
        if (entry.trimmed().isEmpty()) continue;
        if (entry.contains(u'|')) {
            const qsizetype bar = entry.indexOf(u'|');
            list.append({entry, entry.mid(bar + 1)});
        } else if (translate) {
            list.append({entry, DataTextOf(entry)});
        } else {
            list.append({entry, entry.startsWith(u'$') ? DataTextOf(entry.mid(1)) : entry});
        }
    }
    // Sorts only the entries of this set; options added earlier keep their place before them.
    if (StrToBoolDefault(FormAttribute(attribs, QStringLiteral("@sorted")), false))
        std::stable_sort(list.begin(), list.end(), [collator = NameCollator()](const TEntry& a, const TEntry& b) {
            return collator.compare(a.display, b.display) < 0;
        });
    for (const TEntry& e : list)
        foptions.append(e.choice.contains(u'|') ? e.choice : e.choice + u'|' + e.display);
}

void TFormField::SortOptionsByDisplayString() {
    // An option without a bar is compared by its whole text, since indexOf then gives -1 and the
    // offset becomes 0.
    std::stable_sort(foptions.begin(), foptions.end(), [collator = NameCollator()](const QString& a, const QString& b) {
        return collator.compare(QStringView(a).mid(a.indexOf(u'|') + 1),
                                QStringView(b).mid(b.indexOf(u'|') + 1)) < 0;
    });
}

bool TFormField::MatchesPattern(const QString& value) const {
    if (fvalidate.isEmpty() || value.trimmed().isEmpty()) return true;
    // Shared by all fields so that each pattern is compiled once. There is no lock, so calls must
    // stay on one thread.
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(fvalidate);
    if (it == cache.end()) it = cache.insert(fvalidate, QRegularExpression(fvalidate));
    const QRegularExpressionMatch match = it->match(value);
    // A pattern that can match nothing, such as "x*", would otherwise accept "abc" with an empty
    // match at the start.
    return match.hasMatch() && match.capturedLength() > 0;
}

// The order matters: the working copy is written first, because the refresh, the exclusive links
// and the event action rely on its values. An invalid value is stored as well and only marked; the
// warning waits for FieldExit.
void TFormField::FieldChange() {
    bool changed = false;
    TdynamicFrame* frame = FFrame;
    const QString value = GetData();
    if (!fid.isEmpty()) {
        changed = frame->LocalFormData()->SetField(fid, value);
        // Takes the value back from the working copy, so both data sets receive the same text.
        // From here on, whether the event fires depends on the change in the external set.
        if (fapplyimmediate && frame->ExternalDataset())
            changed = frame->ExternalDataset()->SetField(fid, frame->LocalFormData()->GetField(fid));
        // During an update run by the frame only the data is written; another refresh from here
        // would nest inside it.
        if (!frame->InUpdate()) frame->updatefield(fid, FIgnoreModify);
        if (!value.trimmed().isEmpty() && !fvalidate.isEmpty())
            SetError(!MatchesPattern(value));
        else if (value.trimmed().isEmpty() && (FType == fftText || FType == fftPassword))
            SetError(false);
    }
    // A choice may be held by only one of the linked fields, and the latest change wins: with
    // "A|B" here, a linked "B|C" is reduced to "C". Linked fields that lose nothing are neither
    // written nor refreshed.
    if (!FXORFields.isEmpty()) {
        const QStringList own = DelimitedTextToList(value, u'|');
        for (const QString& linked : FXORFields) {
            if (linked == fid) continue;
            QStringList items = DelimitedTextToList(frame->LocalFormData()->GetField(linked), u'|');
            const qsizetype before = items.size();
            items.removeIf([&own](const QString& item) { return own.contains(item); });
            if (items.size() == before) continue;
            changed = true;
            frame->LocalFormData()->SetField(linked, ListToDelimitedText(items, u'|'));
            if (FPage)
                FPage->UpdatePageField(linked);
            else
                frame->updatefield(linked, false);
        }
    }
    if (changed && !fevent.isEmpty()) {
        // The field id is set only while the action runs, so its handlers can ask which field
        // caused it. After the trigger only the local frame pointer is used and no member, which
        // keeps this valid if a handler rebuilds the form and destroys the field; keep it that
        // way.
        QAction* action = frame->FindFormAction(fevent);
        frame->SetCurrentEventField(fid);
        if (action) action->trigger();
        frame->SetCurrentEventField(QString());
    }
}

// Blank text returns early and leaves the error flag as it is. The flag is set before the warning
// appears, so the field is already marked while the user reads it.
void TFormField::FieldExit() {
    const QString value = GetData();
    if (value.trimmed().isEmpty() || fvalidate.isEmpty()) return;
    if (MatchesPattern(value)) {
        SetError(false);
        return;
    }
    SetError(true);
    ShowWarningFmt(QStringLiteral("INVALID_EMAILADDRESS"), {value});
}

// The label belongs to the owner widget as its Qt parent. With no label width it is hidden but
// still returned, so callers get a widget in either case.
QWidget* TFormField::CreateCaptionLabel() {
    auto* label = new QLabel(fdesc, OwnerWidget());
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setWordWrap(flwordwrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (FFont) label->setFont(*FFont);
    // The text stands 3 pixels below the field's top. The label begins 2 pixels higher with
    // that much margin, so that the dots and accents of capitals ("Ü", "Ä"), which reach above
    // the font's ascent, are drawn inside the label and not cut off.
    constexpr int kAccentRoom = 2;
    label->setContentsMargins(0, kAccentRoom, 0, 0);
    label->move(fpos.x(), fpos.y() + 3 - kAccentRoom);
    const int h = flwordwrap ? std::max(label->sizeHint().height(), 16 + kAccentRoom) : label->sizeHint().height();
    label->resize(flwidth, h);
    if (flwidth <= 0) label->hide();
    else label->show();
    return label;
}

void TFormField::PrepareControl(QWidget* control) const {
    if (FFont) control->setFont(*FFont);
    // Needed because Qt does not show a child by itself when it is added to a parent that is
    // already visible.
    control->show();
}

} // namespace qv
