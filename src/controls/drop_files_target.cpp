/*
 * Watches one widget through an event filter and takes over drags that consist of local files. The
 * widget is changed only in Hook and Unhook: a new target or enabled state runs Unhook, stores the
 * value and then runs Hook, so the old widget gets its own drop setting back.
 */
#include "controls/drop_files_target.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace qv {

TDropFilesTarget::TDropFilesTarget(QObject* owner) : QObject(owner) {}

TDropFilesTarget::~TDropFilesTarget() {
    SetTargetControl(nullptr);
}

void TDropFilesTarget::SetTargetControl(QWidget* target) {
    if (target == FTarget) return;
    Unhook();
    if (FTarget) disconnect(FTarget, &QObject::destroyed, this, nullptr);
    FTarget = target;
    if (FTarget)
        connect(FTarget, &QObject::destroyed, this, [this] {
            // FHooked is cleared too, or Hook would skip the next target.
            FHooked = false;
            FTarget = nullptr;
        });
    Hook();
}

void TDropFilesTarget::SetEnabled(bool enabled) {
    if (enabled == FEnabled) return;
    Unhook();
    FEnabled = enabled;
    Hook();
}

void TDropFilesTarget::Hook() {
    if (FHooked || !FTarget || !FEnabled) return;
    // Read before setAcceptDrops(true), so that Unhook can restore the widget's own setting.
    FTargetAcceptedDrops = FTarget->acceptDrops();
    FTarget->installEventFilter(this);
    FTarget->setAcceptDrops(true);
    FHooked = true;
}

void TDropFilesTarget::Unhook() {
    if (!FHooked) return;
    FHooked = false;
    if (!FTarget) return;
    FTarget->removeEventFilter(this);
    FTarget->setAcceptDrops(FTargetAcceptedDrops);
}

QStringList TDropFilesTarget::DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        // One entry that is not a local file rejects the whole drag: two files and a web address
        // give an empty list.
        if (!url.isLocalFile()) return {};
        files.append(url.toLocalFile());
    }
    return files;
}

bool TDropFilesTarget::eventFilter(QObject* watched, QEvent* event) {
    if (!FHooked || watched != FTarget) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Returning false passes the event on to the widget itself.
        if (DroppedFiles(drag->mimeData()).isEmpty()) return false;
        // Copy tells the drag source to keep its files, whatever action it proposed.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = DroppedFiles(drop->mimeData());
        if (files.isEmpty()) return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (OnDropFiles) {
            TDropFilesInfo info;
            info.Control = FTarget;
            info.Stamp = QDateTime::currentDateTime();
            info.Point = drop->position().toPoint();
            info.Files = files;
            OnDropFiles(this, info);
        }
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace qv
