/*
 * Puts a picture with one line of text in the middle of the screen during start-up and keeps the
 * single instance in gSplash. ShowStartupStage hands a stage key to the observer first and then
 * its localized text to the window, if there is one. The window is also an event filter on the
 * whole application: it hides when the first modal window shows and returns when the last one
 * hides, with FModals as the record of those still open.
 */
#include "dialogs/splash.h"

#include "foundation/image_helpers.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/paths.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace qv {

namespace {

TSplash* gSplash = nullptr;
std::function<void(const QString&)> gStageObserver;

} // namespace

TSplash::TSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    {
        // The partner folder must be set before the picture is looked up below, because the lookup
        // already depends on it.
        TUTF8IniFile config(GetConfigFilePath(QStringLiteral("qvconfig.ini")));
        SetPartnerFolder(ReadPartnerId(&config));
    }
    FImage = LoadImageAsBitmap(GetImagePath(QStringLiteral("splash.png"), QStringLiteral("system")));
    setFixedSize(300, 200);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FLabel = new QLabel(this);
    FLabel->setGeometry(16, 176, 300 - 32, 18);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    FLabel->setFont(font);
    FLabel->setAttribute(Qt::WA_TranslucentBackground);
    FLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    gSplash = this;
    // Every window that shows while the splash exists passes here first.
    QCoreApplication::instance()->installEventFilter(this);
}

TSplash::~TSplash() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    if (gSplash == this) gSplash = nullptr;
}

bool TSplash::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Every path returns false: the filter only watches events and lets them go on to their
    // windows.
    if (type != QEvent::Show && type != QEvent::Hide) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget == this || !widget->isWindow()) return false;
    if (type == QEvent::Show) {
        // A question, a message or a file dialog of the start-up: the splash, which stays on
        // top of everything, would hide its buttons.
        if (!widget->isModal() || FModals.contains(widget)) return false;
        // With no modal window recorded, a hidden splash was not hidden by this filter, so it must
        // not be shown again later. With one recorded, being hidden is expected and a nested
        // dialog is still added.
        if (FModals.isEmpty() && !isVisible()) return false;
        FModals.append(widget);
        hide();
        return false;
    }
    if (!FModals.removeAll(widget)) return false;
    // Entries of windows destroyed meanwhile are null; left in, they would keep the list from
    // getting empty and the splash from coming back.
    FModals.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    if (FModals.isEmpty()) {
        show();
        repaint();
    }
    return false;
}

void TSplash::SetStageText(const QString& text) {
    FLabel->setText(text);
    // Draws at once, because start-up work may not return to the event loop before the next stage.
    if (isVisible()) repaint();
}

QString TSplash::StageText() const {
    return FLabel->text();
}

void TSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The window is marked opaque, so Qt does not clear it first; the fill covers what the picture
    // leaves open.
    painter.fillRect(rect(), Qt::white);
    if (!FImage.isNull()) painter.drawImage(0, 0, FImage);
}

TSplash* Splash() {
    return gSplash;
}

void FreeSplash() {
    delete gSplash;
    gSplash = nullptr;
}

void ShowStartupStage(const QString& stagekey) {
    if (gStageObserver) gStageObserver(stagekey);
    if (gSplash)
        gSplash->SetStageText(LocalizeString(QStringLiteral("UI_LABELS"), stagekey, stagekey));
}

void SetStartupStageObserver(std::function<void(const QString&)> observer) {
    gStageObserver = std::move(observer);
}

} // namespace qv
