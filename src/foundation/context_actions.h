#pragma once

// Two small action kinds of the menus: an action that carries the object it works on (a room
// or a report; not owned), and an action that carries a file name (the entries of the recent
// files menu) and hides itself without one.

#include <QAction>
#include <QString>

namespace qv {

class QVContextAction : public QAction {
    Q_OBJECT
public:
    explicit QVContextAction(void* context, QObject* owner = nullptr)
        : QAction(owner), FContext(context) {}
    // An action with that context, owned by owner.
    static QVContextAction* CreateContext(QObject* owner, void* context) {
        return new QVContextAction(context, owner);
    }
    void* Context() const { return FContext; }

private:
    void* FContext;
};

class QVFilenameAction : public QAction {
    Q_OBJECT
public:
    explicit QVFilenameAction(QObject* owner = nullptr);

    const QString& FileName() const { return FFileName; }
    // Stores the file name and updates the action.
    void SetFileName(const QString& filename);
    // Visible exactly when there is a file name.
    void Update();

private:
    QString FFileName;
};

} // namespace qv
