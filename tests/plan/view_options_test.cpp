/*
 * Checks how a set of room view options becomes one text of keys, is read back, and is kept in the
 * user's settings. Writing joins the keys with "|" in ordinal order; reading is more lenient, but
 * keeps one seat marking at most. The settings functions put that text into an ini file, either
 * one passed in or the one the registered shell supplies. That shell is shared by the whole
 * process, so the fixture unregisters it after each test. The last test steps through the guest
 * label modes.
 */
#include <gtest/gtest.h>

#include "foundation/ini_file.h"
#include "foundation/shell_services.h"
#include "plan/view_options.h"

#include <QTemporaryDir>

#include <memory>

using namespace qv;

namespace {

// Gives a braced list a type, so that a set can be written inside EXPECT_EQ or added to another
// set; a bare list in braces works in neither place.
TViewOptions Options(std::initializer_list<TViewOption> list) {
    return TViewOptions(list);
}

} // namespace

TEST(ViewOptions, DefaultSetIsWrittenAsItsFiveKeysAndReadBack) {
    const QString text = ViewOptionsToString(DefaultRoomViewOptions);
    EXPECT_EQ(text, QStringLiteral("seatno_small|guest_role1|labels|printareas|guestnames_custom"));
    EXPECT_EQ(StringToViewOptions(text), DefaultRoomViewOptions);
    EXPECT_EQ(ViewOptionsToString(TViewOptions()), QString());
}

TEST(ViewOptions, EveryKeyIsWrittenInOrdinalOrder) {
    const QString all = ViewOptionsToString(TViewOptions::All());
    // One key per enum value: an option that was added without a key of its own would make the
    // count differ.
    EXPECT_EQ(all.split(u'|').size(), EnumCount<TViewOption>);
    EXPECT_TRUE(all.startsWith(QStringLiteral("seatno_small|gueststates|guestnames_full|")));
    EXPECT_TRUE(all.endsWith(QStringLiteral("|labels|printareas|guestnames_custom|distance")));
    // The list is given in reverse, so the text shows that the order comes from the enum and not
    // from the caller.
    EXPECT_EQ(ViewOptionsToString(Options({voDistanceCircle, voSeatOccupied2, voSeatNumbers})),
              QStringLiteral("seatno_small|seat_occupancy2|distance"));
}

TEST(ViewOptions, Reader) {
    struct Case {
        const char* text;
        TViewOptions expected;
    };
    // The reader takes more spellings than the writer uses: case is ignored, and guestnames means
    // the same as guestnames_full. A key has to match as a whole, so labelsx and label yield
    // nothing.
    const Case cases[] = {
        {"", {}},
        {"LABELS", {voInfoLabels}},
        {"seat_occupation", {voSeatOccupied}},
        {"guestnames", {voGuestLabelsFull}},
        {"guestnames|guestnames_full", {voGuestLabelsFull}},
        // Seat markings: the first present in the fixed order wins, whatever the text order.
        {"seat_occupancy|guest_role2", {voGuestRole2}},
        {"seat_occupancy2|seat_occupation", {voSeatOccupied}},
        {"guest_role3|guest_role1|seat_occupancy2", {voGuestRole1}},
        {"guest_role1|menus", {voGuestRole1, voMenus}},
        // Guest label keys are independent of each other when read.
        {"guestnames_first|guestnames_last", {voGuestLabelsFirst, voGuestLabelsLast}},
        // Blanks separate items too, quotes enclose one, unknown items are ignored.
        {"menus tablenames", {voMenus, voTableLabels}},
        {"\"Distance\" | unknown||te_frames", {voDistanceCircle, voTableEditorSegmentFrames}},
        {"labelsx|label|seatno", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToViewOptions(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ViewOptions, EverySetRespectingTheGroupsSurvivesWriteAndRead) {
    // The two groups are taken out because free combinations would not survive: reading reduces
    // several seat markings to one. They are added back below with at most one member each.
    const TViewOptions independent =
        TViewOptions::All() - SeatMarkingViewOptions - GuestLabelViewOptions;
    // Every subset of the independent options with each choice of seat marking and guest label.
    std::vector<TViewOption> free;
    for (int i = 0; i < EnumCount<TViewOption>; ++i)
        if (independent.Contains(TViewOption(i))) free.push_back(TViewOption(i));
    // The loop below runs 2 to the power of this count, here 16384 times. A new independent option
    // doubles that and has to be entered here.
    ASSERT_EQ(free.size(), 14u);

    // Starts with the empty set, so "no marking" is one of the choices; the five markings make six
    // entries.
    std::vector<TViewOptions> marks{{}};
    for (int i = 0; i < EnumCount<TViewOption>; ++i)
        if (SeatMarkingViewOptions.Contains(TViewOption(i))) marks.push_back({TViewOption(i)});
    std::vector<TViewOptions> labels{{}};
    for (int i = 0; i < EnumCount<TViewOption>; ++i)
        if (GuestLabelViewOptions.Contains(TViewOption(i))) labels.push_back({TViewOption(i)});

    // Every subset of the independent options, paired in turn with each seat marking and
    // guest label choice (all 6 x 5 pairs occur many times over).
    int failures = 0;
    for (quint32 mask = 0; mask < (1u << free.size()) && failures < 5; ++mask) {
        // The label changes every 7 masks, and 7 masks in a row pass through all six markings, so
        // every pair turns up. Mask 8 takes marks[2] and labels[1], and its one set bit adds
        // free[3].
        TViewOptions set = marks[mask % marks.size()] + labels[(mask / 7) % labels.size()];
        for (size_t b = 0; b < free.size(); ++b)
            if (mask & (1u << b)) set.Include(free[b]);
        if (StringToViewOptions(ViewOptionsToString(set)) != set) {
            ++failures;
            ADD_FAILURE() << ViewOptionsToString(set).toStdString();
        }
    }
}

// The folder is declared before the ini file and is therefore destroyed after it. The shell is not
// registered in SetUp, so a test starts without user settings unless it registers the shell
// itself.
class ViewOptionsSettings : public ::testing::Test {
protected:
    class TShell : public IQVShellServices {
    public:
        TCustomIniFile* ProgramConfig() override { return nullptr; }
        QString StoredLanguage() override { return {}; }
        void StoreLanguage(const QString&) override {}
        QString GetEventFileName() override { return {}; }
        TCustomIniFile* UserSettings() override { return Settings; }
        // Not owned. While it is null, the shell has no user settings to offer.
        TCustomIniFile* Settings = nullptr;
    };

    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FIni = std::make_unique<TUTF8IniFile>(FDir.filePath(QStringLiteral("qvuser.ini")));
    }
    // Runs before the members are destroyed, so the global pointer never refers to an FShell that
    // is gone.
    void TearDown() override { SetShellServices(nullptr); }

    QTemporaryDir FDir;
    std::unique_ptr<TUTF8IniFile> FIni;
    TShell FShell;
};

TEST_F(ViewOptionsSettings, ReadsDefaultWithoutSettingsOrKey) {
    // No shell is registered here: reading falls back on the default set, and writing returns
    // false because there is nowhere to store the text.
    EXPECT_EQ(ReadRoomViewOptions(), DefaultRoomViewOptions);
    EXPECT_FALSE(WriteRoomViewOptions({voMenus}));
    EXPECT_EQ(ReadRoomViewOptions(FIni.get()), DefaultRoomViewOptions);
}

TEST_F(ViewOptionsSettings, WritesAndReadsThroughTheShellsUserSettings) {
    FShell.Settings = FIni.get();
    SetShellServices(&FShell);
    ASSERT_TRUE(WriteRoomViewOptions({voGuestRole3, voMenus, voGuestLabelsFirst}));

    // A second object on the same file name reads from disk, which proves that the write did not
    // stay in FIni's memory.
    TUTF8IniFile reread(FIni->FileName());
    EXPECT_EQ(
        reread.ReadString(QStringLiteral("Settings"), QStringLiteral("RoomViewOptions"), QString()),
        QStringLiteral("guestnames_first|guest_role3|menus"));
    EXPECT_EQ(ReadRoomViewOptions(), Options({voGuestRole3, voMenus, voGuestLabelsFirst}));

    // An empty set is a choice of the user, not a missing key.
    ASSERT_TRUE(WriteRoomViewOptions({}));
    TUTF8IniFile emptied(FIni->FileName());
    EXPECT_EQ(ReadRoomViewOptions(&emptied), TViewOptions());
}

TEST_F(ViewOptionsSettings, UnwritableSettingsAreReportedNotRaised) {
    // The folders in this path do not exist. Creating the object must still work; the failure
    // appears on writing, as false and not as an exception.
    TUTF8IniFile blocked(FDir.filePath(QStringLiteral("missing/folder/qvuser.ini")));
    EXPECT_FALSE(WriteRoomViewOptions({voMenus}, &blocked));
}

TEST(ViewOptions, GuestLabelToggleCyclesThroughTheFourModesAndOff) {
    // Five steps from "full" pass first, last, custom and off and come back to full; the other
    // options stay as they are.
    const TViewOptions others = Options({voSeatNumbers, voInfoLabels});
    TViewOptions options = others + Options({voGuestLabelsFull});
    const struct {
        TViewOptions Labels;
        const char* Action;
    } steps[] = {
        {Options({voGuestLabelsFirst}), "SHOW_GUESTNAME_FIRST"},
        {Options({voGuestLabelsLast}), "SHOW_GUESTNAME_LAST"},
        {Options({voGuestLabelsCustom}), "SHOW_GUESTDATA_CUSTOM"},
        {TViewOptions(), "SHOW_GUESTNAME_OFF"},
        {Options({voGuestLabelsFull}), "SHOW_GUESTNAME_FULL"},
    };
    // The set is carried over from step to step, so the rows have to stay in the order of the
    // cycle.
    for (const auto& step : steps) {
        options = NextGuestLabelMode(options);
        // Comparing the whole set shows both that the previous label mode was removed and that the
        // other two options were kept.
        EXPECT_EQ(options, others + step.Labels) << step.Action;
        // The action names the mode that is showing now, not the one the next step would bring.
        EXPECT_EQ(GuestLabelModeAction(options), QLatin1StringView(step.Action));
    }
    // Two modes at once (a hand-edited settings file) step on from the first of them.
    EXPECT_EQ(NextGuestLabelMode(Options({voGuestLabelsFirst, voGuestLabelsCustom})),
              Options({voGuestLabelsLast}));
}
