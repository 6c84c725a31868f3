#pragma once

// The common part of the label editor and the text editor: a modal tool window with a font
// box, a size box, the style toggles, the alignment choice, the font colour, a plain-text edit
// and OK / Cancel. The window keeps the format in its fields (FFontName ... FText); the
// controls write them as the user changes them.

#include "foundation/conversions.h"
#include "foundation/named_image_list.h"
#include "plan/text_object.h"

#include <QDialog>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace qv {

class TColorPickCombo;

class TTextFormatForm : public QDialog {
    Q_OBJECT
public:
    // captionkey: the window caption's key in "FORM_CAPTIONS"; the client area is
    // width x height pixels.
    TTextFormatForm(const QString& name, const QString& captionkey, int width, int height,
                    QWidget* parent = nullptr);

    // The font sizes the size box offers.
    static const QList<int>& FontSizes();

    const QString& EFontName() const { return FFontName; }
    void SetEFontName(const QString& v) { FFontName = v; }
    qint32 EFontSize() const { return FFontSize; }
    void SetEFontSize(qint32 v) { FFontSize = v; }
    TFontStyles EFontStyle() const { return FFontStyle; }
    void SetEFontStyle(TFontStyles v) { FFontStyle = v; }
    quint32 EFontColor() const { return FFontColor; }
    void SetEFontColor(quint32 v) { FFontColor = v; }
    TAlignment EAlignment() const { return FAlignment; }
    void SetEAlignment(TAlignment v) { FAlignment = v; }
    const QString& EText() const { return FText; }
    void SetEText(const QString& v) { FText = v; }

    // Controls, for the caller's and the tests' hands.
    QComboBox* FlatComboBox1 = nullptr; // font names
    QComboBox* FlatComboBox2 = nullptr; // font sizes (editable)
    QToolBar* ToolBar1 = nullptr;
    QLabel* ActionPaintBox3 = nullptr; // the picture of SEL_FONTCOLOR
    TColorPickCombo* ColorPickCombo1 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    // The drop-down button of ADD_TEXTFIELD and its menu of placeholders (editors that offer
    // them, see AddFieldMenuBar).
    QToolButton* AddFieldButton = nullptr;
    QMenu* PopupMenu1 = nullptr;
    // The actions by name: TEXT_BOLD, TEXT_ITALIC, TEXT_UNDERLINE, ALIGN_LEFT, ALIGN_CENTER,
    // ALIGN_RIGHT, SEL_FONTCOLOR.
    QAction* Action(const QString& name) const;

    // Re-reads the captions and pictures of the language (after a language change).
    virtual void UpdateFormUIL();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Takes the text and format from the controls into the fields (OK).
    virtual void AcceptEdit() = 0;
    // The text the edit shows for FText.
    virtual QString ShownText() const = 0;

    // The layout the subclasses add their rows to: above the toolbar (index 0) or below the
    // edit.
    QVBoxLayout* MainLayout() const { return FLayout; }
    // Puts the drop-down button of ADD_TEXTFIELD with its menu in a bar of its own at that
    // index of the main layout.
    void AddFieldMenuBar(int index);
    // Shows the fields in the controls (picker, toggles, alignment).
    void ShowFieldsInControls();
    // Applies font, size, style, colour and alignment of the fields to the edit.
    void ApplyFormatToEdit();
    // The edit's text with the line breaks the object stores (LF).
    QString EditedText() const;
    // Takes the text and format of a text or label into the fields and the colour picker.
    void TakeFormat(const TTextProperties& props);
    // Writes the fields into a text or label (the caller updates the object).
    void WriteFormat(TTextProperties& props) const;

private:
    // Sets the edit's wrap width to the wider of its view and its longest line.
    void FitEditWidth();
    void FontBoxChanged();
    void SizeBoxChanged();
    void StyleToggled();
    void AlignmentChosen(QAction* action);
    void ColorPicked();

    QString FCaptionKey;
    TNamedImageList FImages{16, 16}; // the action pictures
    QVBoxLayout* FLayout = nullptr;
    QActionGroup* FAlignGroup = nullptr;
    QList<QAction*> FActions;
    QAction* FAddFieldAction = nullptr;
    bool FUpdating = false;

protected:
    QString FFontName;
    qint32 FFontSize = 18;
    TFontStyles FFontStyle;
    quint32 FFontColor = 0xFF000000;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    QString FText;
};

} // namespace qv
