/*
 * Edits one free text: SetETextObj loads the fields, ShownText turns CR LF into LF for the edit,
 * and AcceptEdit reverses that and updates the object.
 */
#include "views/text_input_form.h"

namespace qv {

TFormTextInput::TFormTextInput(QWidget* parent)
    : TTextFormatForm(QStringLiteral("TFormTextInput"), QStringLiteral("EDIT_TEXT"), 513, 291,
                      parent) {
    FText = QStringLiteral("Text");
}

void TFormTextInput::SetETextObj(TQV_TextObject* value) {
    FTextObj = value;
    // Clearing the object resets the text alone; font, size, style, colour and alignment stay.
    if (!value) {
        FText = QStringLiteral("Text");
        return;
    }
    TakeFormat(*value);
}

QString TFormTextInput::ShownText() const {
    // Texts keep their lines separated by CR LF; the edit works with LF.
    return QString(FText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void TFormTextInput::AcceptEdit() {
    FText = EditedText().replace(u'\n', QStringLiteral("\r\n"));
    // FText is already set, so a caller without an object can read it.
    if (!FTextObj) return;
    WriteFormat(*FTextObj);
    FTextObj->UpdateObject();
}

} // namespace qv
