#pragma once

// The card text editor: the modal window in which the text of a card text object is typed and
// formatted (font, size, bold, italic, underline, alignment, colour) and guest-field
// placeholders are inserted from a menu. The card view opens it for a new text and reads the
// result from the getters; on an existing text object the window writes the result back into
// the object on OK. One window serves the whole program run and keeps the format of its last
// use for the next new text.

#include "views/text_format_form.h"

#include <QRgb>
#include <QStringList>

namespace qv {

class TQV_CardTextObject;

class TFormCardTextInput : public TTextFormatForm {
    Q_OBJECT
public:
    explicit TFormCardTextInput(QWidget* parent = nullptr);
    ~TFormCardTextInput() override;

    // The program's window, made on first use and kept.
    static TFormCardTextInput& Instance();

    // The text object to edit, or nullptr for a new text ("Text" in the last used format).
    void SetETextObj(TQV_CardTextObject* obj);
    TQV_CardTextObject* ETextObj() const { return FTextObj; }

    // The result (after OK): the text in display form, and its format.
    QString EText() const { return FText; }
    QString EFontName() const { return FFontName; }
    double EFontSize() const { return FFontSize; }
    // Bits 1 bold, 2 italic, 4 underline.
    int EFontStyle() const;
    QRgb EFontColor() const { return FFontColor; }
    // 0 left, 1 right, 2 centre.
    int EAlignment() const { return int(FAlignment); }

    // QDialog::Accepted or QDialog::Rejected. The window is shown as a dialog of owner's window
    // (the card designer), so that the window system goes back to that window when it closes,
    // not to the main window behind it.
    int ShowModal(QWidget* owner = nullptr);
    // Captions, pictures and the field menu again in the current language.
    void UpdateFormUIL() override;

    // Rebuilds the field menu from the card field identifiers.
    void BuildFieldMenu();
    // Inserts "[name]" of the field at the caret, in place of the selection.
    void InsertField(int index);

protected:
    void AcceptEdit() override;
    QString ShownText() const override;
    void showEvent(QShowEvent* event) override;

private:
    TQV_CardTextObject* FTextObj = nullptr; // borrowed
    QStringList FFieldNames;
    QString FBuiltLanguage;
};

} // namespace qv
