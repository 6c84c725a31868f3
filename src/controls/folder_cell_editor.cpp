/*
 * Edits a folder held in a tree cell through a button instead of a text field. setEditorData
 * stores the cell's folder as a property of the button, a click runs BrowseFolder, which may
 * replace that property, and setModelData writes the property back into the model. The button
 * carries the folder itself, while the FBrowsing flag on the delegate tells eventFilter that a
 * lost focus belongs to the open browser.
 */
#include "controls/folder_cell_editor.h"

#include "controls/menus.h"
#include "foundation/localization.h"
#include "foundation/paths.h"

#include <QAbstractItemView>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>

namespace qv {

namespace {

// The folder is kept apart from the caption, which has native separators and escaped ampersands
// and so cannot be read back as the path.
const char* const kFolderProperty = "qvSelectedFolder";

void SetSelectedFolder(QWidget* editor, const QString& folder) {
    editor->setProperty(kFolderProperty, folder);
    // The button shows the folder as it is named: an "&" in it is itself.
    if (auto* button = qobject_cast<QPushButton*>(editor)) button->setText(MenuEntryText(QDir::toNativeSeparators(folder)));
}

} // namespace

TStringEditLink::TStringEditLink(QObject* parent) : QStyledItemDelegate(parent) {}

QString TStringEditLink::SelectedFolder(const QWidget* editor) {
    return editor ? editor->property(kFolderProperty).toString() : QString();
}

QWidget* TStringEditLink::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("FolderCellButton"));
    // The header's highlight colour marks the cell being edited.
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, parent->palette().color(QPalette::Highlight));
    button->setPalette(pal);
    button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 4px;"));
    // createEditor is const, but BrowseFolder sets FBrowsing and emits signals, hence the cast.
    connect(button, &QPushButton::clicked, this, [this, button] { const_cast<TStringEditLink*>(this)->BrowseFolder(button); });
    return button;
}

void TStringEditLink::setEditorData(QWidget* editor, const QModelIndex& index) const {
    SetSelectedFolder(editor, index.data(Qt::EditRole).toString());
}

void TStringEditLink::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    model->setData(index, SelectedFolder(editor), Qt::EditRole);
}

void TStringEditLink::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    // The button spans the whole column, also where the tree indents the cell.
    QRect r = option.rect;
    if (auto* tree = qobject_cast<const QTreeView*>(option.widget)) {
        // Left goes first because setWidth counts from it: a cell indented to 40 in a column at 0,
        // 200 wide, ends up at 0 with width 200.
        r.setLeft(tree->columnViewportPosition(index.column()));
        r.setWidth(tree->columnWidth(index.column()));
    }
    editor->setGeometry(r);
}

bool TStringEditLink::eventFilter(QObject* watched, QEvent* event) {
    // Qt's own filter may commit and close the editor on FocusOut, which would take the button
    // away under the running browser.
    if (FBrowsing && event->type() == QEvent::FocusOut) return false;
    return QStyledItemDelegate::eventFilter(watched, event);
}

void TStringEditLink::BrowseFolder(QWidget* editor) {
    const QString current = SelectedFolder(editor);
    FBrowsing = true;
    const QString chosen =
        qv::BrowseForFolder(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("BROWSE_FOLDER_TITLE"),
                                           QStringLiteral("Select a folder")),
                            current, false);
    FBrowsing = false;
    // An empty result or a path that is no existing folder leaves the property alone, so the
    // commit writes the old text.
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir()) SetSelectedFolder(editor, QDir::cleanPath(chosen));
    // Editing ends either way; the tree takes the text and gets the focus back.
    emit commitData(editor);
    // Closing comes after the commit, because setModelData still reads the folder from the button.
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

} // namespace qv
