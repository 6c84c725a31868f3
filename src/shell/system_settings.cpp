/*
 * Fills the system data set from the user's settings and the program configuration, derives the
 * seat geometry from it and writes the mapped sections back. Loading runs in layers: start values,
 * then the user's sections, then defaults for mail fields still empty, then the values computed
 * from the result. A later layer replaces what an earlier one put into the same field, so the
 * order of the calls decides which source wins. Either configuration may be null when loading, and
 * its part is then skipped.
 */
#include "shell/system_settings.h"

#include "eventdata/generic_data_set.h"
#include "eventdata/guest_seater.h"
#include "foundation/comma_text.h"
#include "foundation/graphics_resources.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "plan/preference_distances.h"
#include "server/mail_config.h"
#include "shell/version_info.h"

#include <algorithm>

namespace qv {

namespace {

constexpr int kDefaultSeatWidth = 60;
constexpr int kDefaultSeatDistance = 150;
// The fallback for an unreadable width in ChangedSeatWidth; loading falls back to 60 instead.
constexpr int kDialogSeatWidth = 100;

QString DbServiceUrl(TCustomIniFile* programini) {
    if (!programini) return QString();
    return programini->ReadString(QStringLiteral("DBSupport"), QStringLiteral("DB_SERVICE_URL"),
                                  QString());
}

void SetLanguageAndUserFolder(TGenericDataSet& systemdata) {
    const QString lang = GetSystemLanguage();
    systemdata.SetField(QStringLiteral("LANGUAGE"), lang.isEmpty() ? QStringLiteral("en") : lang);
    systemdata.SetField(QStringLiteral("SYS_USERAPPDATA"),
                        JoinPath(GetAppDataFolder(), QStringLiteral("config")));
}

// The mail fields that are not set yet (or emptied by the user) show what mail then uses: the
// encryption chosen by the port, and the usual port of the encryption (465 for TLS from the
// start, else the submission port). The settings dialog offers and stores them as shown.
void SetMailDefaults(TGenericDataSet& systemdata) {
    // The encryption must be filled in before the port, because the default port is derived from
    // it. Text of blanks only counts as empty, and a port already entered is kept whatever the
    // encryption is.
    if (systemdata.GetField(mailfields::kTLSMode).trimmed().isEmpty())
        systemdata.SetField(mailfields::kTLSMode, QStringLiteral("AUTO"));
    if (systemdata.GetField(mailfields::kPort).trimmed().isEmpty()) {
        const bool implicit = MailTLSModeFromText(systemdata.GetField(mailfields::kTLSMode)) == TMailTLSMode::Implicit;
        systemdata.SetField(mailfields::kPort,
                            QString::number(implicit ? TMailConfig::kImplicitTLSPort : TMailConfig::kDefaultPort));
    }
}

void SetVersionAndServer(TGenericDataSet& systemdata, TCustomIniFile* programini) {
    systemdata.SetField(QStringLiteral("PROGVERSION"), ProgramVersion());
    systemdata.SetField(QStringLiteral("DB_SERVICE_URL"), DbServiceUrl(programini));
}

} // namespace

// The list is built once, and callers share it by reference. It has the same names as the save
// list, but here MailConfig comes before RoomPrinting.
const QStringList& SystemSettingsLoadSections() {
    static const QStringList sections{QStringLiteral("Settings"),   QStringLiteral("Settings1"),
                                      QStringLiteral("Settings2"),  QStringLiteral("Settings3"),
                                      QStringLiteral("MailConfig"), QStringLiteral("RoomPrinting")};
    return sections;
}

const QStringList& SystemSettingsSaveSections() {
    static const QStringList sections{QStringLiteral("Settings"),     QStringLiteral("Settings1"),
                                      QStringLiteral("Settings2"),    QStringLiteral("Settings3"),
                                      QStringLiteral("RoomPrinting"), QStringLiteral("MailConfig")};
    return sections;
}

int CentimetreSetting(const QString& text, int notANumber) {
    bool ok = false;
    // "60cm" gives 60 and "120 cm" gives 120 after trimming. "60" without a unit loses both digits
    // and gives notANumber, as does "7.5cm". The max keeps the length from going negative, for
    // which left() would return the whole text: "5" would then be read as 5.
    const int value = text.left(std::max<qsizetype>(0, text.size() - 2)).trimmed().toInt(&ok);
    return ok ? value : notANumber;
}

int ClampSeatWidth(int centimetres) {
    // The lower limit also keeps the divisor of the scale factor away from zero. The factor thus
    // stays between 60 / 150 = 0.4 and 60 / 50 = 1.2.
    return std::clamp(centimetres, 50, 150);
}

void InitFixedSystemFields(TGenericDataSet& systemdata, TCustomIniFile* programini) {
    SetLanguageAndUserFolder(systemdata);
    SetVersionAndServer(systemdata, programini);
}

TSeatGeometry LoadSystemSettings(TGenericDataSet& systemdata, TCustomIniFile* userini,
                                 TCustomIniFile* programini) {
    // Set before the user's sections are read, so that an entry mapped to one of these fields is
    // applied after it.
    SetLanguageAndUserFolder(systemdata);
    if (userini) {
        for (const QString& section : SystemSettingsLoadSections())
            systemdata.LoadMappedEntries(*userini, section);
    }
    SetMailDefaults(systemdata);

    TSeatGeometry geometry;
    // A stored "80cm" gives the factor 60 / 80 = 0.75, and a distance of "150cm" becomes 150 *
    // 0.75 = 112.5 plan units. A stored "200cm" is limited first: the field becomes "150cm", the
    // factor 0.4 and the same distance 60 units.
    const int seatwidth = ClampSeatWidth(CentimetreSetting(
        systemdata.GetField(QStringLiteral("SYS_SEATWIDTH"), QStringLiteral("60cm")),
        kDefaultSeatWidth));
    systemdata.SetField(QStringLiteral("SYS_SEATWIDTH"), QString::number(seatwidth) + QStringLiteral("cm"));
    geometry.ScaleFactor = 60.0f / float(seatwidth);
    const int seatdistance = CentimetreSetting(
        systemdata.GetField(QStringLiteral("SYS_SEATDISTANCE"), QStringLiteral("150cm")),
        kDefaultSeatDistance);
    geometry.SeatDistance = float(seatdistance) * geometry.ScaleFactor;

    // Set after the user's sections, so that a version or server address coming from them does not
    // remain.
    SetVersionAndServer(systemdata, programini);
    LoadPreferenceDistances(systemdata);
    LoadSeatingDistanceSettings(systemdata);

    // Without a program configuration the two label variables keep their present values and
    // SYS_ALLGUESTFIELDS is not set here.
    if (programini) {
        const QString room = QStringLiteral("Room Settings");
        MaxGuestLabelWidth = programini->ReadInteger(room, QStringLiteral("MaxGuestLabelWidth"), 90);
        GuestLabelFontSize =
            programini->ReadFloat(room, QStringLiteral("GuestLabelFontSize"), 11.0);
        systemdata.SetField(
            QStringLiteral("SYS_ALLGUESTFIELDS"),
            ListToCommaText(programini->ReadSection(QStringLiteral("GUESTDATA Datatypes"))));
    }
    return geometry;
}

void SaveSystemSettings(const TGenericDataSet& systemdata, TCustomIniFile& userini) {
    for (const QString& section : SystemSettingsSaveSections())
        systemdata.SaveMappedEntries(userini, section);
    userini.UpdateFile();
}

float ChangedSeatWidth(TGenericDataSet& systemdata) {
    // "40cm" is stored as "50cm" and returns 1.2; unreadable text is stored as "100cm" and returns
    // 0.6.
    const int seatwidth = ClampSeatWidth(CentimetreSetting(
        systemdata.GetField(QStringLiteral("SYS_SEATWIDTH")), kDialogSeatWidth));
    // Stored back without telling the change handler again.
    systemdata.SetFieldInternal(QStringLiteral("SYS_SEATWIDTH"),
                                QString::number(seatwidth) + QStringLiteral("cm"));
    return 60.0f / float(seatwidth);
}

} // namespace qv
