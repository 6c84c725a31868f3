#include "controls/command_combo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStandardItemModel>
#include <QWheelEvent>

namespace qv {

namespace {

// The commands of a list are disabled while it lives: the platform's type-ahead and key moves
// skip disabled entries. A handler that runs meanwhile may refill the list; only the entries
// still there are enabled again.
class TCommandsOutOfReach {
public:
    explicit TCommandsOutOfReach(const TCommandCombo* combo)
        : FModel(qobject_cast<QStandardItemModel*>(combo->model())) {
        if (!FModel) return;
        for (int i = 0; i < FModel->rowCount(); ++i)
            if (QStandardItem* item = FModel->item(i); item && item->isEnabled() && combo->IsCommand(i)) {
                item->setEnabled(false);
                FRows.append(QPersistentModelIndex(item->index()));
            }
    }
    ~TCommandsOutOfReach() {
        if (!FModel) return;
        for (const QPersistentModelIndex& row : std::as_const(FRows))
            if (QStandardItem* item = row.isValid() ? FModel->itemFromIndex(row) : nullptr) item->setEnabled(true);
    }
    TCommandsOutOfReach(const TCommandsOutOfReach&) = delete;
    TCommandsOutOfReach& operator=(const TCommandsOutOfReach&) = delete;

private:
    QPointer<QStandardItemModel> FModel;
    QList<QPersistentModelIndex> FRows;
};

bool CommandComboTyped(const QKeyEvent* event) {
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

TCommandCombo::TCommandCombo(QWidget* parent) : QComboBox(parent) {
    view()->installEventFilter(this);
}

bool TCommandCombo::IsCommand(int index) const {
    return itemData(index, CommandRole).toBool();
}

void TCommandCombo::keyPressEvent(QKeyEvent* event) {
    bool chooses = CommandComboTyped(event);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Alt with an arrow opens the list instead.
        chooses = !(event->modifiers() & Qt::AltModifier);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        chooses = true;
        break;
    case Qt::Key_Space:
        // Space opens the list.
        chooses = false;
        break;
    default:
        break;
    }
    if (!chooses || isEditable()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    const TCommandsOutOfReach off(this);
    QComboBox::keyPressEvent(event);
}

void TCommandCombo::wheelEvent(QWheelEvent* event) {
    if (isEditable()) {
        QComboBox::wheelEvent(event);
        return;
    }
    const TCommandsOutOfReach off(this);
    QComboBox::wheelEvent(event);
}

bool TCommandCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::KeyPress && CommandComboTyped(static_cast<QKeyEvent*>(event))) {
        // The open list moves to the entry typed; Enter then picks it.
        const TCommandsOutOfReach off(this);
        view()->keyboardSearch(static_cast<QKeyEvent*>(event)->text());
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace qv
