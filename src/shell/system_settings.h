#pragma once

// The program's settings as fields of the system data set: defaults from "qvdefaults.ini",
// fixed fields, the sections of the user's settings mapped by "Save Maps", and the values
// derived from them (seat scale and seat distance).

#include <QString>
#include <QStringList>

namespace qv {

class TCustomIniFile;
class TGenericDataSet;

// The user settings sections kept in the system data set, in the order they are loaded.
const QStringList& SystemSettingsLoadSections();
// The same sections in the order they are written at close.
const QStringList& SystemSettingsSaveSections();

// The number before the unit of a setting such as "60cm" (its last two characters dropped);
// notANumber when the rest is not an integer.
int CentimetreSetting(const QString& text, int notANumber);
// A seat width in centimetres, limited to 50..150.
int ClampSeatWidth(int centimetres);

// Plan units per centimetre: one seat cell of 60 units is one seat wide.
struct TSeatGeometry {
    float ScaleFactor = 1.0f;
    float SeatDistance = 150.0f;
};

// "LANGUAGE" (the system's language when English, German or French, else "en"),
// "SYS_USERAPPDATA", "PROGVERSION" and "DB_SERVICE_URL" (from the program configuration,
// section "DBSupport").
void InitFixedSystemFields(TGenericDataSet& systemdata, TCustomIniFile* programini);

// Fixed fields, the mapped sections of the user settings, the seat geometry (rewriting
// "SYS_SEATWIDTH" clamped), the version and the server address, the preference distance bands,
// the "Room Settings" of the program configuration and "SYS_ALLGUESTFIELDS".
TSeatGeometry LoadSystemSettings(TGenericDataSet& systemdata, TCustomIniFile* userini,
                                 TCustomIniFile* programini);

// Writes the mapped sections to the user settings and flushes them; raises EIniFileException
// when the file cannot be written.
void SaveSystemSettings(const TGenericDataSet& systemdata, TCustomIniFile& userini);

// A seat width changed in the settings dialog: the new scale factor, the field rewritten as the
// clamped number and "cm" (100 when the text is not a number). The seat distance stays until
// the next start.
float ChangedSeatWidth(TGenericDataSet& systemdata);

} // namespace qv
