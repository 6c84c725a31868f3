/*
 * Fills the text-format window from a card text object, or prepares it for a new text, and hands
 * the result back. SetETextObj loads the inherited format fields and must run before ShowModal,
 * because the shared window otherwise still holds the previous object. On OK, AcceptEdit stores
 * the text in FText and writes text and format into the object if one is set; for a new text the
 * caller reads the getters. The field menu is rebuilt together with the captions when the language
 * has changed.
 */
#include "cards/ui/card_text_input.h"

#include "cards/card_objects.h"
#include "controls/color_pick_combo.h"
#include "foundation/localization.h"
#include "foundation/truetype_font_map.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv {

TFormCardTextInput::TFormCardTextInput(QWidget* parent)
    : TTextFormatForm(QStringLiteral("TFormCardTextInput"), QStringLiteral("EDIT_TEXT"), 640, 256, parent) {
    setMinimumSize(418, 185);
    AddFieldMenuBar(1);
    // An entry carries its index into FFieldNames as data, so this one connection also serves the
    // entries of later rebuilds.
    connect(PopupMenu1, &QMenu::triggered, this, [this](QAction* a) { InsertField(a->data().toInt()); });
    UpdateFormUIL();
}

TFormCardTextInput::~TFormCardTextInput() = default;

TFormCardTextInput& TFormCardTextInput::Instance() {
    // The QPointer turns null when Qt destroys the form together with its parent window, and the
    // next call then makes a new one.
    static QPointer<TFormCardTextInput> form;
    if (!form) form = new TFormCardTextInput(WindowShell() ? WindowShell()->DialogParent() : nullptr);
    return *form;
}

void TFormCardTextInput::UpdateFormUIL() {
    TTextFormatForm::UpdateFormUIL();
    // The field names follow the language.
    FBuiltLanguage = GetLanguage();
    LoadCardFieldChoices();
    BuildFieldMenu();
}

void TFormCardTextInput::BuildFieldMenu() {
    FFieldNames = CardFieldIdentifiers();
    PopupMenu1->clear();
    for (qsizetype i = 0; i < FFieldNames.size(); ++i) {
        const QString& id = FFieldNames.at(i);
        QAction* item = PopupMenu1->addAction(LocalizeString(QStringLiteral("DATA_TEXT"), id, id));
        item->setData(int(i));
    }
}

void TFormCardTextInput::InsertField(int index) {
    if (index < 0 || index >= FFieldNames.size()) return;
    const QString& id = FFieldNames.at(index);
    // Looks the name up just as BuildFieldMenu does, so the brackets hold the caption picked in
    // the menu.
    RichEdit1->textCursor().insertText(u'[' + LocalizeString(QStringLiteral("DATA_TEXT"), id, id) + u']');
}

int TFormCardTextInput::EFontStyle() const {
    // The cast relies on the style set using the same bit values as the cfs constants: bold and
    // underline give 1 + 4 = 5.
    return int(FFontStyle.ToBits()) & (cfsBold | cfsItalic | cfsUnderline);
}

void TFormCardTextInput::SetETextObj(TQV_CardTextObject* obj) {
    FTextObj = obj;
    if (!obj) {
        FText = QStringLiteral("Text");
        return;
    }
    FFontName = FontFamilyName(obj->EFontName());
    FFontSize = obj->EFontSize();
    TFontStyles style;
    if (obj->EFontStyle() & cfsBold) style.Include(fsBold);
    if (obj->EFontStyle() & cfsItalic) style.Include(fsItalic);
    if (obj->EFontStyle() & cfsUnderline) style.Include(fsUnderline);
    FFontStyle = style;
    FFontColor = obj->EFontColor();
    FAlignment = TAlignment(int(obj->EAlignment()));
    obj->UpdateDispText();
    FText = obj->EDispText();
    // showEvent reads the colour back from the picker, so without this line the object's colour
    // would give way to the last one picked.
    ColorPickCombo1->SetActiveGPColor(FFontColor);
}

int TFormCardTextInput::ShowModal(QWidget* owner) {
    // Passing the window flags keeps the form a window; setParent with the parent alone would
    // embed it in the owner.
    if (QWidget* window = owner ? owner->window() : nullptr; window && parentWidget() != window)
        setParent(window, windowFlags());
    // The kept window follows a change of language the next time it is shown.
    if (FBuiltLanguage != GetLanguage()) UpdateFormUIL();
    return exec() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

QString TFormCardTextInput::ShownText() const {
    return FText;
}

void TFormCardTextInput::showEvent(QShowEvent* event) {
    // A new text takes the colour the picker shows (the last one chosen).
    FFontColor = ColorPickCombo1->GetActiveGPColor();
    TTextFormatForm::showEvent(event);
}

void TFormCardTextInput::AcceptEdit() {
    FText = EditedText();
    if (!FTextObj) return;
    FTextObj->SetEText(FText);
    FTextObj->SetEFontName(FFontName);
    FTextObj->SetEFontSize(FFontSize);
    FTextObj->SetEFontStyle(quint8(EFontStyle()));
    FTextObj->SetEFontColor(FFontColor);
    FTextObj->SetEAlignment(TQVCardAlignment(EAlignment()));
    FTextObj->UpdateObject();
}

} // namespace qv
