#pragma once

// The splash window shown while the main window is being created: the splash picture and a
// line naming the current start-up stage. The splash stays on top of every window; while a
// question or message of the start-up is up (any modal window) it steps aside, so that the
// question can be read and answered with the mouse, and comes back when the last one closes.

#include <QImage>
#include <QList>
#include <QPointer>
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage FImage;
    QLabel* FLabel = nullptr;
    // The modal windows now shown that the splash stepped aside for.
    QList<QPointer<QWidget>> FModals;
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
