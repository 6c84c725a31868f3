#pragma once

// The about window: the dynamic form "ABOUT" in a window of 400 x 260 pixels.

#include <QDialog>

#include <memory>

class QAction;

namespace qv {

class TdynamicFrame;
class TGenericDataSet;

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);
    ~TFormAbout() override;
    // Binds a fresh data set and shows the window modally.
    int ShowAbout();
    void UpdateFormUIL();
    TdynamicFrame* Frame() const { return fdynform; }

private:
    void BuildForm();

    TdynamicFrame* fdynform = nullptr;
    std::unique_ptr<TGenericDataSet> FFormData;
    QString FBuiltLanguage;
};

// The about window, made on first use as a child of owner and kept.
TFormAbout* AboutForm(QWidget* owner);

} // namespace qv
