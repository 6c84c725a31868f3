#pragma once

// The tip of the day, shown once after start-up unless the user switched it off: it pages
// through the tips of "tipoftheday_<language>.txt", one tip per line.

#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>

class QAction;

namespace qv {

class TdynamicFrame;
class TGenericDataSet;

class TTipOfTheDayForm : public QDialog {
    Q_OBJECT
public:
    explicit TTipOfTheDayForm(QWidget* parent = nullptr);
    ~TTipOfTheDayForm() override;

    // Reads the settings and shows the tip after the last one shown; then modal.
    int ShowTips();
    // Takes the settings and shows the first tip without running the window (ShowTips' start).
    void PrepareShowing();

    void NextTip();
    void PreviousTip();
    // Stores the next-time box and the tip shown, and closes with OK.
    void CloseForm();

    const QStringList& Tips() const { return FTips; }
    int CurrentTip() const { return FCurrentTip; }
    QString TipText() const;
    TdynamicFrame* Frame() const { return fdynform; }
    QAction* Action(const QString& name) const;

    // The tips of a tips file: UTF-8 (or Windows-1252 when it is not valid UTF-8), one tip per
    // line, blank lines skipped; empty when the file cannot be read.
    static QStringList ReadTips(const QString& path);
    // The text shown when there are no tips.
    static QString MissingText();

private:
    void ShowCurrentTip();

    TdynamicFrame* fdynform = nullptr;
    QStringList FTips;
    int FCurrentTip = -1;
    std::unique_ptr<TGenericDataSet> FFormData;
    QList<QAction*> FActions;
};

// When the user setting "ShowTipOfTheDay" is exactly "1": shows the tip window modally over
// parent and frees it.
void ShowTipOfTheDayWindow(QWidget* parent = nullptr);

} // namespace qv
