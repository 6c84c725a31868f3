/*
 * Gives list and grid field tests a running form with controlled surroundings. SetUp prepares form
 * files, language files, value sets and the server client before Build() creates the window and
 * frame and binds FData. Tests then change FData and call SetDataSet, or call Build() again after
 * a language switch, and read results through Field() or Local(). The static helpers send mouse,
 * menu and drag events to a view's viewport.
 */
#pragma once

// The list-fields fixture form (tests/data/dynforms), built and shown in a window of its own, with the shipped
// texts plus the fixture's data texts, a value set for the source list and the drop event the
// form names.

#include "dynforms/dynamic_dialog.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_fixture.h"
#include "server/rest_object.h"

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

namespace qv::test {

// A server client that is there and does nothing.
class TIdleRESTClient : public IQVRESTClient {
public:
    void UpdateDatasetFromJSON(IQV_RESTObject*, TGenericDataSet*, const QJsonObject&) override {}
    void DeleteRESTObject(IQV_RESTObject*) override {}
};

class ListFieldsFixture : public FormFolderTest {
protected:
    void SetUp() override {
        FormFolderTest::SetUp();
        for (const char* name : {"LISTFIELDS_EN.xml", "LISTFIELDS_DE.xml", "MENU_ROW_EN.xml", "MENU_ROW_DE.xml"}) {
            // QFile::copy does not overwrite, so an existing copy has to go first.
            QFile::remove(Config(QStringLiteral("forms/") + QLatin1String(name)));
            QDir().mkpath(Config(QStringLiteral("forms")));
            ASSERT_TRUE(QFile::copy(SourceDir() + QStringLiteral("/tests/data/dynforms/") + QLatin1String(name),
                                    Config(QStringLiteral("forms/") + QLatin1String(name))));
        }
        const QHash<QString, QString> extra = {
            {QStringLiteral("EN"), QStringLiteral("REPORT_COLUMNS=Column\nREPORT_WIDTHS=Width\nEVENT_NAME=Event\n"
                                                  "EVENT_DATE=Date\nMARY=Mary\nMARK=Mark\nMATTHEW=Matthew\n")},
            {QStringLiteral("DE"), QStringLiteral("REPORT_COLUMNS=Spalte\nREPORT_WIDTHS=Breite\nEVENT_NAME=Veranstaltung\n"
                                                  "EVENT_DATE=Datum\nMARY=Mary\nMARK=Mark\nMATTHEW=Matthias\n")}};
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            const QString name = QStringLiteral("qvlang_%1.ini").arg(it.key());
            QFile source(SourceDir() + QStringLiteral("/config/") + name);
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            QString text = QString::fromUtf8(source.readAll());
            // Adds the lines right behind the section header. Each added text ends in a line feed,
            // so the first existing entry keeps its own line. The header must be followed by a
            // bare line feed: with CR LF nothing matches and the file is written back without the
            // additions.
            text.replace(QStringLiteral("[DATA_TEXT]\n"), QStringLiteral("[DATA_TEXT]\n") + it.value());
            WriteFile(Config(name), text.toUtf8());
        }
        FServices.ValueSets.insert(QStringLiteral("Value Sets/REPORT_FIELDS"),
                                   QStringLiteral("NAME,FIRSTNAME,CITY,COUNTRY,EMAIL,TABLEID,NO_TEXT_FOR_THIS"));
        FServices.ValueSets.insert(QStringLiteral("Value Sets/MENUE"), QStringLiteral("Standard,Vegetarian,Vegan"));
        // Only the address is lent; TearDown clears it before FClient goes away.
        FServices.Client = &FClient;
        SetLanguage(QStringLiteral("EN"));
        // Has no parent, so TearDown deletes it, which also ends the connection below.
        FDropped = new QAction(QStringLiteral("COLUMN_DROPPED"), nullptr);
        FDropped->setObjectName(QStringLiteral("COLUMN_DROPPED"));
        QObject::connect(FDropped, &QAction::triggered, [this] {
            // The row travels as a void pointer in the action's data, and one that was not set
            // reads as null. Such a drop is still counted but writes no width.
            auto* row = static_cast<TGenericDataSet*>(FDropped->data().value<void*>());
            ++FDropEvents;
            if (row) row->SetField(QStringLiteral("REPORT_WIDTHS"), QStringLiteral("80"));
        });
        Build();
    }
    void TearDown() override {
        // A runner may refer to locals of the finished test, so it must not stay installed.
        SetDynamicDialogRunner(nullptr);
        // The frame is a child of the window. Deleting the window first would delete the frame
        // too, and FFrame would then free it a second time.
        FFrame.reset();
        FWindow.reset();
        delete FDropped;
        FServices.Client = nullptr;
        FormFolderTest::TearDown();
    }
    // Can be called again in mid-test; FData keeps its values, but pointers got from Field() or
    // the old window become invalid. The ASSERT at the end leaves only this function, so the
    // calling test carries on after a failure.
    void Build() {
        FFrame.reset();
        FWindow = std::make_unique<QWidget>();
        FFrame.reset(new TdynamicFrame(FWindow.get()));
        FFrame->SetCustomActions({FDropped});
        FFrame->LoadForm2(QStringLiteral("LISTFIELDS"));
        FFrame->BuildForm();
        FFrame->FitSize();
        FFrame->SetDataSet(&FData);
        FWindow->resize(FFrame->size());
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    }
    // Answers nullptr when the id is unknown or the field has another type.
    template <class T> T* Field(const char* id) const {
        return dynamic_cast<T*>(FFrame->GetField(QLatin1String(id)));
    }
    // Reads the frame's working copy, where an edit shows up, and not FData.
    QString Local(const char* id) const { return FFrame->LocalFormData()->GetField(QLatin1String(id)); }

    // Clicks an entry of a list, with Ctrl to add it to the selection.
    static void ClickRow(QAbstractItemView* view, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // visualRect is in viewport coordinates, so the events go to the viewport. A row scrolled
        // out of view would be missed.
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, r.center());
    }
    // A right click: the press and release, then the context menu request the window system
    // sends for it.
    static void RightClick(QAbstractItemView* view, QPoint pos) {
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, pos);
        // QTest sends just the press and release, so the menu request is made by hand, with the
        // global position that places the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    static QPoint RowPoint(QAbstractItemView* view, int row) {
        return view->visualRect(view->model()->index(row, 0)).center();
    }
    // A point below the last entry.
    static QPoint BelowLast(QAbstractItemView* view) {
        // Lies below the entries only while they leave the bottom of the view free.
        return QPoint(10, view->viewport()->height() - 3);
    }
    // Drags data over the list at pos and drops it there when the list accepts it; answers
    // whether it accepted.
    static bool DragTo(QAbstractItemView* view, QPoint pos, QMimeData* data) {
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        // Enter, move and drop follow in the order a real drag has. The answer to the move decides
        // whether the drop is sent. The events do not take over data, so the caller still owns it.
        QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        if (!move.isAccepted()) return false;
        QDropEvent drop(QPointF(pos), actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &drop);
        return true;
    }

    TIdleRESTClient FClient;
    QAction* FDropped = nullptr;
    int FDropEvents = 0;
    // The frame holds its address. Declared before FWindow and FFrame so that it is destroyed
    // after them.
    TGenericDataSet FData;
    std::unique_ptr<QWidget> FWindow;
    std::unique_ptr<TdynamicFrame> FFrame;
};

} // namespace qv::test
