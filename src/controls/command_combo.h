#pragma once

// A drop-down list some of whose entries are commands ("New Group...", "New Guest (Quick)..."),
// marked by true under CommandRole. A command runs only when the planner picks it in the open
// list, with the mouse or the arrow keys and Enter: a letter typed to find a name, the keys that
// choose without opening the list (arrows, Page Up and Down, Home, End) and the mouse wheel over
// the closed list pass over the commands and choose among the other entries.

#include <QComboBox>

namespace qv {

class TCommandCombo : public QComboBox {
    Q_OBJECT
public:
    static constexpr int CommandRole = Qt::UserRole + 41;

    explicit TCommandCombo(QWidget* parent = nullptr);
    bool IsCommand(int index) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // The keys typed into the open list.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qv
