#pragma once

// An open event for report tests: data services that know EVENTDATA and LOCAL and the guest
// field types, a report record, English texts from the shipped language files, and a helper
// that runs a template text into a recording sink.

#include "common/event_services_fake.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "plan/guest.h"
#include "plan/qv_object.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "reports/layout_sink.h"
#include "reports/report_document.h"
#include "reports/report_list.h"

#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>
#include <map>
#include <memory>
#include <functional>
#include <utility>

namespace qv::test {

// A stream as a list of lines.
inline QStringList L(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* l : lines) out.append(QString::fromUtf8(l));
    return out;
}

class TReportServices : public FakeEventServices {
public:
    using FakeEventServices::FakeEventServices;
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        if (name.compare(u"EVENTDATA", Qt::CaseInsensitive) == 0) return Event;
        if (name.compare(u"EVENTPLAN", Qt::CaseInsensitive) == 0) return Event ? Event->EventPlanData() : nullptr;
        if (name.compare(u"LOCAL", Qt::CaseInsensitive) == 0) {
            if (OnLocalRead) OnLocalRead();
            return &Local;
        }
        return nullptr;
    }
    // The defaults of the given file when one is set (the fake's none otherwise).
    QStringList ReadDefaultsSectionValues(const QString& section) override {
        return Defaults != nullptr ? Defaults->ReadSectionValues(section) : QStringList();
    }
    TQVDatatype GetGuestFieldDatatype(const QString& fieldname) override {
        const auto it = Types.find(fieldname.toUpper());
        return it != Types.end() ? it->second : qvString;
    }
    TGenericDataSet Local;
    // Called whenever a report reads the local data set (a test's hold on a running report).
    std::function<void()> OnLocalRead;
    TCustomIniFile* Defaults = nullptr;
    std::map<QString, TQVDatatype> Types{{QStringLiteral("AGE"), qvInteger},
                                         {QStringLiteral("VIP"), qvBoolean},
                                         {QStringLiteral("MENU"), qvStringTranslate},
                                         {QStringLiteral("BIRTHDAY"), qvDate},
                                         {QStringLiteral("SEATAUTH"), qvStringTranslate}};
};

// A table of the test rooms: its name is its table id.
class TReportTable : public TQV_Object {
public:
    TReportTable(TQV_Object* parent, const TGPRect& r, const QString& name)
        : TQV_Object(qvTable, parent, r) {
        SetEName(name);
    }
    bool IsTable() const override { return true; }
    QString GetTableIdent() const override { return EName(); }
};

class TReportFixture {
public:
    TReportFixture() {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(User.path()));
        SetLanguage(QStringLiteral("EN"));
        Event.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala"));
    }
    ~TReportFixture() {
        qunsetenv("QUORVEL_PROGRAM_DIR");
        qunsetenv("QUORVEL_USER_DIR");
    }

    TQV_Guest* AddGuest(std::initializer_list<std::pair<const char*, const char*>> fields) {
        auto guest = std::make_unique<TQV_Guest>(&Event, nullptr);
        for (const auto& [name, value] : fields)
            guest->FGuestData->SetField(QLatin1String(name), QString::fromUtf8(value));
        TQV_Guest* g = guest.get();
        Event.GuestList()->AddGuest(std::move(guest));
        return g;
    }
    TQV_Group* AddRoom(const QString& name) { return Event.RoomList()->AddRoom(name); }
    TReportTable* AddTable(TQV_Object* room, const QString& name, const TGPRect& r = {0, 0, 400, 140}) {
        return new TReportTable(room, r, name);
    }
    TQV_Seat* AddSeat(TQV_Object* table, const QString& number, TQV_Guest* guest = nullptr) {
        TQV_Seat* seat = TQV_Seat::CreateSeat(table, {0, 0, 60, 60}, soTopOfTable, slpTop, false);
        seat->SetSeatID(number);
        Event.RoomSeating()->AddSeatList({seat});
        if (guest != nullptr) Event.RoomSeating()->SeatGuest(seat, guest);
        return seat;
    }

    std::unique_ptr<report::TQV_Document> Parse(const QString& text) {
        return report::TQV_Document::FromText(&Report, text, QStringLiteral("test.xml"));
    }
    // The stream of a template text.
    QStringList Run(const QString& text) {
        auto doc = Parse(text);
        qv::TRecordingSink sink;
        doc->Execute(sink);
        return sink.Lines();
    }
    // The stream of a template of the report's body only.
    QStringList RunBody(const QString& body) {
        QStringList lines = Run(QLatin1String("<QV_REPORT>") + body + QLatin1String("</QV_REPORT>"));
        if (lines.size() >= 2) {
            lines.removeFirst();
            lines.removeLast();
        }
        return lines;
    }
    QString Local(const char* field) const { return Services.Local.GetField(QLatin1String(field)); }
    QString Setting(const char* field) const {
        return Report.FReportData->GetField(QLatin1String(field));
    }

    QTemporaryDir User;
    TQV_Event Event;
    TReportServices Services{&Event};
    TQV_Report Report{QUuid::createUuidV5(QUuid(), QStringLiteral("report")),
                      QStringLiteral("process_report.xml"), QStringLiteral("Test")};
};

} // namespace qv::test
