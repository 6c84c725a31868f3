#pragma once

// The splash window shown while the main window is being created: the splash picture and a
// line naming the current start-up stage.

#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;

namespace qv {

class TSplash : public QWidget {
    Q_OBJECT
public:
    // Reads the partner id of the program configuration (the image lookups use it from then on)
    // and loads "splash.png" of the system images; a missing picture leaves the window white.
    explicit TSplash(QWidget* parent = nullptr);
    ~TSplash() override;

    void SetStageText(const QString& text);
    QString StageText() const;
    const QImage& Image() const { return FImage; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FImage;
    QLabel* FLabel = nullptr;
};

// The splash while it exists; null otherwise.
TSplash* Splash();
// Frees the splash when it exists.
void FreeSplash();

// Shows the stage's text (section "UI_LABELS", default the key) on the splash and repaints it
// at once; tells the stage observer in any case.
void ShowStartupStage(const QString& stagekey);
// Called with the key of every start-up stage (tests record them); null removes it.
void SetStartupStageObserver(std::function<void(const QString&)> observer);

} // namespace qv
