#pragma once

// The card format dialog: the form "CARDFORMAT" edits the values of a card format (page and
// card size, margins, gaps, rows and columns) with a preview of the sheet. A format may be
// chosen from the name field, saved under a new name, applied (the user's card file is
// written) and, when the user defined it, removed. The card designer opens it on the format of
// the edited layout.

#include "dialogs/dynamic_prompt.h"

#include <QString>

#include <memory>

namespace qv {

class TGenericDataSet;
class TQV_CardFormat;
class TQV_CardFormats;

class TCardForm1 : public TDynamicPromptForm {
    Q_OBJECT
public:
    explicit TCardForm1(QWidget* parent = nullptr);
    ~TCardForm1() override;

    // Shows the dialog on the format formatName (the default format when there is none of
    // that name); the modal result (QDialog::Accepted or Rejected). On OK *chosenFormat is the
    // name of the format that was applied. Formats may have been added or removed whatever the
    // result: the caller refreshes its list of formats.
    static int EditCardFormat(QWidget* owner, const QString& formatName, QString* chosenFormat);

    QList<QAction*> GetCustomActions() const override { return FActions; }
    QAction* FindCardAction(const QString& name) const;

    const QString& CurrentCardFormat() const { return FCurrentCardFormat; }
    // Whether a value of the working copy other than the name differs from the data as it was
    // last loaded, saved or applied.
    bool FormatValuesDiffer() const;
    // Saves the working copy as a new user-defined format under a name the user confirms in the
    // prompt "SAVE_CARDFORMAT"; the proposal is basename, numbered " #1", " #2" ... while taken.
    // nullptr when the user cancelled the prompt.
    TQV_CardFormat* SaveCardFormatAs(const QString& basename);

    // Paints the sheet of the working copy (page, cards, margins) into rect.
    void PaintCardFormatPreview(QWidget* area, QPainter& canvas, const QRect& rect);

private:
    void LoadCardFormatExecute();
    void ApplyExecute();
    void SaveAsExecute();
    void RemoveExecute();
    void RemoveUpdate(QAction* action);
    void ValidateNameExecute();
    // Binds the frame to the format's data set, names it in the working copy and keeps a copy
    // of the working data as the original.
    void BindFormat(TQV_CardFormat* format);
    void KeepOriginal();
    void RepaintPreview();
    // The format's data set takes the working copy (without the name field).
    void TakeWorkingCopy(TQV_CardFormat* format);
    TQV_CardFormats& Formats() const;
    void PublishFormats();

    QList<QAction*> FActions;
    QString FCurrentCardFormat;
    std::unique_ptr<TGenericDataSet> FOrigDataset;
};

} // namespace qv
