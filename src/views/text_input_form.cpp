#include "views/text_input_form.h"

#include "controls/color_pick_combo.h"

namespace qv {

TFormTextInput::TFormTextInput(QWidget* parent)
    : TTextFormatForm(QStringLiteral("TFormTextInput"), QStringLiteral("EDIT_TEXT"), 513, 291,
                      parent) {
    FText = QStringLiteral("Text");
}

void TFormTextInput::SetETextObj(TQV_TextObject* value) {
    FTextObj = value;
    if (!value) {
        FText = QStringLiteral("Text");
        return;
    }
    FFontName = value->EFontName();
    FFontSize = value->EFontSize();
    FFontStyle = value->EFontStyle();
    FFontColor = value->EFontcolor();
    FAlignment = value->EAlignment();
    FText = value->EText();
    ColorPickCombo1->SetActiveGPColor(FFontColor);
}

QString TFormTextInput::ShownText() const {
    // Texts keep their lines separated by CR LF; the edit works with LF.
    return QString(FText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void TFormTextInput::AcceptEdit() {
    FText = EditedText().replace(u'\n', QStringLiteral("\r\n"));
    if (!FTextObj) return;
    FTextObj->SetEText(FText);
    FTextObj->SetEFontName(FFontName);
    FTextObj->SetEFontSize(FFontSize);
    FTextObj->SetEFontStyle(FFontStyle);
    FTextObj->SetEFontcolor(FFontColor);
    FTextObj->SetEAlignment(FAlignment);
    FTextObj->UpdateObject();
}

} // namespace qv
