// The folder cell editor on a small tree: the button shows the cell's folder across the whole
// column, the folder browser opens at that folder, a chosen folder becomes the cell's text,
// and cancelling the browser still ends editing with the text unchanged.

#include "common/test_support.h"
#include "controls/folder_cell_editor.h"
#include "dialogs/folder_picker.h"
#include "foundation/localization.h"
#include "foundation/paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

class FolderCellEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FFolders.isValid());
        FOldProgram = qgetenv("QUORVEL_PROGRAM_DIR");
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        QDir(FFolders.path()).mkpath(QStringLiteral("tickets/2026"));
        QDir(FFolders.path()).mkpath(QStringLiteral("Gala & Ball"));
        SetLanguage(QStringLiteral("EN"));
        SetFolderPicker(&FPicker);
        // A ticket selection: a report under a group, its output folder in column 1.
        auto* group = new QStandardItem(QStringLiteral("Tickets"));
        auto* report = new QStandardItem(QStringLiteral("Gala ticket"));
        group->appendRow({report, new QStandardItem(FolderPath(QStringLiteral("tickets")))});
        FModel.appendRow({group, new QStandardItem()});
        FTree.setModel(&FModel);
        FTree.setItemDelegateForColumn(1, &FDelegate);
        FTree.expandAll();
        FTree.setColumnWidth(0, 200);
        FTree.setColumnWidth(1, 320);
        FTree.resize(560, 160);
        FTree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FTree));
        FCell = FModel.index(0, 1, FModel.index(0, 0));
    }
    void TearDown() override {
        SetFolderPicker(nullptr);
        qputenv("QUORVEL_PROGRAM_DIR", FOldProgram);
    }

    QString FolderPath(const QString& name) const { return QDir::cleanPath(FFolders.filePath(name)); }
    QPushButton* OpenEditor() {
        FTree.setCurrentIndex(FCell);
        FTree.edit(FCell);
        return FTree.viewport()->findChild<QPushButton*>(QStringLiteral("FolderCellButton"));
    }
    // Clicks the button; the browser that opens is answered by answer (which gets the dialog).
    void ClickAndAnswer(QPushButton* button, std::function<void(QFileDialog*)> answer) {
        QTimer::singleShot(0, [this, answer] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            FStartFolder = QDir::cleanPath(dialog->directory().absolutePath());
            FTitle = dialog->windowTitle();
            answer(dialog);
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QTemporaryDir FFolders;
    QByteArray FOldProgram;
    TQVFolderPicker FPicker;
    QStandardItemModel FModel;
    QTreeView FTree;
    TStringEditLink FDelegate;
    QModelIndex FCell;
    QString FStartFolder;
    QString FTitle;
};

TEST_F(FolderCellEditor, ButtonSpansTheColumnAndTheBrowserStartsAtTheCellsFolder) {
    QPushButton* button = OpenEditor();
    ASSERT_NE(button, nullptr);
    QPointer<QPushButton> editor = button;
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QDir::toNativeSeparators(FolderPath(QStringLiteral("tickets"))));
    EXPECT_EQ(button->geometry().left(), FTree.columnViewportPosition(1));
    EXPECT_EQ(button->width(), FTree.columnWidth(1));
    QDir().mkpath(test::ArtifactDir());
    EXPECT_TRUE(FTree.grab().save(test::ArtifactDir() + QStringLiteral("/folder_cell_editor.png")));

    const QString chosen = FolderPath(QStringLiteral("Gala & Ball"));
    ClickAndAnswer(button, [chosen](QFileDialog* dialog) {
        dialog->setDirectory(chosen);
        dialog->selectFile(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(FStartFolder, FolderPath(QStringLiteral("tickets")));
    EXPECT_EQ(FTitle, QStringLiteral("Select a folder"));
    EXPECT_EQ(FModel.data(FCell).toString(), chosen);
    EXPECT_TRUE(!editor || !editor->isVisible());
    // Edited again, the button shows the chosen folder's "&" as itself, not as a key's mark.
    button = OpenEditor();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QDir::toNativeSeparators(chosen).replace(u'&', QStringLiteral("&&")));
}

TEST_F(FolderCellEditor, CancelledBrowserEndsEditingWithTheTextUnchanged) {
    QPushButton* button = OpenEditor();
    ASSERT_NE(button, nullptr);
    QPointer<QPushButton> editor = button;
    QSignalSpy written(&FDelegate, &QAbstractItemDelegate::commitData);
    ClickAndAnswer(button, [](QFileDialog* dialog) { dialog->reject(); });
    // The text the editing started with is written back once, and editing is over.
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(FModel.data(FCell).toString(), FolderPath(QStringLiteral("tickets")));
    EXPECT_TRUE(!editor || !editor->isVisible());
}

TEST_F(FolderCellEditor, GermanTitle) {
    SetLanguage(QStringLiteral("DE"));
    QPushButton* button = OpenEditor();
    ASSERT_NE(button, nullptr);
    ClickAndAnswer(button, [](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(FTitle, QStringLiteral("Ordner wählen"));
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
