#pragma once

// The editor of a tree cell that holds a folder: instead of a text field the cell shows a
// button with the folder across the whole column; a click opens the folder browser at that
// folder, and the chosen folder becomes the cell's text. Editing ends after the browser
// closes, whether a folder was chosen or not (the text is then written back unchanged).

#include <QStyledItemDelegate>

namespace qv {

class TStringEditLink : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TStringEditLink(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The folder the editor will write back (its button shows it).
    static QString SelectedFolder(const QWidget* editor);

protected:
    // The browser takes the focus from the button; that ends no editing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BrowseFolder(QWidget* editor);
    bool FBrowsing = false;
};

} // namespace qv
