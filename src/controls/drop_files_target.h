#pragma once

// Makes one widget accept files dropped from the desktop or a file manager (drags that carry
// "text/uri-list" with local files) and reports each drop with the files, the drop point, the
// widget and the time. The widget's own drop handling is not involved: the target watches the
// widget's events.

#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>

class QDropEvent;
class QMimeData;
class QWidget;

namespace qv {

struct TDropFilesInfo {
    QWidget* Control = nullptr; // the target widget
    QDateTime Stamp;            // local time of the drop
    QPoint Point;               // the drop point in the target's coordinates
    QStringList Files;          // the dropped files in the order the drag lists them
};

class TDropFilesTarget : public QObject {
    Q_OBJECT
public:
    using TDropFilesEvent = std::function<void(QObject* sender, const TDropFilesInfo& info)>;

    explicit TDropFilesTarget(QObject* owner = nullptr);
    ~TDropFilesTarget() override;

    QWidget* TargetControl() const { return FTarget; }
    // Stops watching the old widget and makes the new one accept files; null for none. A
    // target widget that is destroyed leaves the component without target.
    void SetTargetControl(QWidget* target);
    bool Enabled() const { return FEnabled; }
    // While disabled the widget does not accept files.
    void SetEnabled(bool enabled);
    // Called for every drop; without a handler drops are accepted and discarded.
    TDropFilesEvent OnDropFiles;

    // The local files a drag carries; empty when it carries anything else.
    static QStringList DroppedFiles(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Hook();
    void Unhook();

    QPointer<QWidget> FTarget;
    bool FEnabled = true;
    bool FHooked = false;
    bool FTargetAcceptedDrops = false;
};

} // namespace qv
