#pragma once

// The common dialogs in the program's colours: the open dialog, the print and printer set-up
// dialogs and the find dialog take BackgroundColor for their background and labels; the
// button-face colour of the system (the default) leaves them as the system draws them. Edit
// fields keep their own colours.

#include <QColor>
#include <QDialog>
#include <QFileDialog>
#include <QPageLayout>
#include <QPrintDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPrinter;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

// Gives the dialog (and every label on it) the background colour; the system's button-face
// colour restores the dialog's own palette.
void ApplyDialogBackground(QWidget* dialog, const QColor& color);
// The system's button-face colour: the default of BackgroundColor.
QColor SystemButtonFace();

// A dialog with the BackgroundColor property.
template <class TBase> class TBackgroundColored : public TBase {
public:
    explicit TBackgroundColored(QWidget* parent)
        : TBase(parent), FBackgroundColor(SystemButtonFace()) {}
    TBackgroundColored(QPrinter* printer, QWidget* parent)
        : TBase(printer, parent), FBackgroundColor(SystemButtonFace()) {}
    const QColor& BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(const QColor& color) {
        FBackgroundColor = color;
        ApplyDialogBackground(this, color);
    }

private:
    QColor FBackgroundColor;
};

class TQVOpenDialog : public TBackgroundColored<QFileDialog> {
public:
    explicit TQVOpenDialog(QWidget* parent = nullptr);
};

class TQVPrintDialog : public TBackgroundColored<QPrintDialog> {
public:
    explicit TQVPrintDialog(QPrinter* printer, QWidget* parent = nullptr)
        : TBackgroundColored(printer, parent) {}
};

// The page set-up of the printer: paper size, orientation and margins. It works for every
// printer, the PDF printer of a system without printers included; OK gives the printer the
// chosen page layout.
class TQVPrinterSetupDialog : public TBackgroundColored<QDialog> {
    Q_OBJECT
public:
    explicit TQVPrinterSetupDialog(QPrinter* printer, QWidget* parent = nullptr);

    QComboBox* PaperSize() const { return FPaperSize; }
    QRadioButton* Portrait() const { return FPortrait; }
    QRadioButton* Landscape() const { return FLandscape; }
    // Left, top, right, bottom, in millimetres.
    QDoubleSpinBox* Margin(int side) const { return FMargins[side]; }
    QPushButton* OkButton() const { return FOk; }
    // The page layout the dialog shows.
    QPageLayout ChosenLayout() const;

private:
    void Apply();

    QPrinter* FPrinter;
    QComboBox* FPaperSize;
    QRadioButton* FPortrait;
    QRadioButton* FLandscape;
    QDoubleSpinBox* FMargins[4];
    QPushButton* FOk;
};

// The find dialog: the text to find, whole words, match case and the direction; "Find next"
// tells FindNext with the options, the dialog stays open until it is closed.
class TQVFindDialog : public TBackgroundColored<QDialog> {
    Q_OBJECT
public:
    explicit TQVFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    bool WholeWord() const;
    bool MatchCase() const;
    bool Down() const;

    QLineEdit* FindEdit() const { return FFindEdit; }
    QPushButton* FindNextButton() const { return FFindNextButton; }

signals:
    void FindNext(const QString& text, bool wholeWord, bool matchCase, bool down);

private:
    QLineEdit* FFindEdit;
    QCheckBox* FWholeWord;
    QCheckBox* FMatchCase;
    QRadioButton* FUp;
    QRadioButton* FDown;
    QPushButton* FFindNextButton;
};

} // namespace qv
