#pragma once

// The text editor: the modal window in which a free text of a floor plan or a table design is
// written with its font, size, style, colour and alignment. A caller that makes a new text
// shows it without a text object and reads the fields after OK.

#include "views/text_format_form.h"

namespace qv {

class TQV_TextObject;

class TFormTextInput : public TTextFormatForm {
    Q_OBJECT
public:
    explicit TFormTextInput(QWidget* parent = nullptr);

    TQV_TextObject* ETextObj() const { return FTextObj; }
    // Takes the text object's text and format (nullptr: the text "Text").
    void SetETextObj(TQV_TextObject* value);

protected:
    void AcceptEdit() override;
    QString ShownText() const override;

private:
    TQV_TextObject* FTextObj = nullptr; // borrowed
};

} // namespace qv
