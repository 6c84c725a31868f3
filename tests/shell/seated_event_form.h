#pragma once

// Opens an event of one seated room in a main window, as a planner finds it after opening the
// event file: saved to the user folder first, then opened and shown.

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "shell/main_window.h"
#include "views/seated_room.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {

// Saves tables seated tables (perRow in a row) as the room roomname to path and opens the file
// in form, which is then shown at 1200 x 800.
inline void OpenSeatedEvent(TQVMainForm& form, const QString& path, int tables, int perRow,
                            const QString& roomname) {
    form.resize(1200, 800);
    {
        TSeatedRoom seated(tables, perRow);
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), roomname);
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, path, error)) << error.toStdString();
    }
    SetDataServices(&form);
    ASSERT_TRUE(form.OpenEventFile(path));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
}

} // namespace qv::test
