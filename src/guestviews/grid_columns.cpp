/*
 * Turns an XML column template into a list of grid columns and answers lookups on it. The loader
 * flattens the attributes of each XML element into "@name=value" strings, which GridAttribute
 * reads back for the columns and their choices. A field the template lacks gets a default column
 * at its first lookup, and that column joins the same list. The list owns its columns, so pointers
 * handed out earlier dangle once it is cleared or loaded again.
 */
#include "guestviews/grid_columns.h"

#include "eventdata/data_services.h"
#include "foundation/comma_text.h"
#include "foundation/conversions.h"
#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QXmlStreamReader>

namespace qv {

namespace {

QString ChoiceTranslation(const QString& key) {
    return LocalizeString(QStringLiteral("DATA_TEXT"), key, key);
}

} // namespace

QString GridAttribute(const QStringList& attributes, const char* name, const QString& def) {
    // The equals sign belongs to the prefix, so a search for "choice" passes over "@choice-set=X".
    // An attribute that is present but empty yields an empty text; def is returned only when no
    // line matches.
    const QString prefix = u'@' + QString::fromLatin1(name) + u'=';
    for (const QString& line : attributes)
        if (line.startsWith(prefix, Qt::CaseInsensitive)) return line.mid(prefix.size());
    return def;
}

// ---- Column ----------------------------------------------------------------------------------

void TQVGridColumn::AddChoice(const QString& choice, QString display) {
    // An empty choice keeps its empty display and is stored as "|", which gives the list a blank
    // entry.
    if (display.isEmpty() && !choice.isEmpty()) display = ChoiceTranslation(choice);
    fOptions.append(choice + u'|' + display);
}

void TQVGridColumn::AddColumnOptions(const QStringList& attributes) {
    const QString set = GridAttribute(attributes, "choice-set");
    IQVDataServices* services = GetDataServices();
    // Without a set name or data services the column simply gains no choices.
    if (set.isEmpty() || !services) return;
    for (const QString& key : CommaTextToList(services->ReadConfigString(QStringLiteral("Value Sets"), set, QString())))
        AddChoice(key, QString());
}

void TQVGridColumn::AddColumnOption(const QStringList& attributes) {
    AddChoice(GridAttribute(attributes, "choice"), GridAttribute(attributes, "display"));
}

QString TQVGridColumn::ChoiceKey(int i) const {
    const QString& line = fOptions[i];
    // The first bar separates the two parts: "A|B|C" has the key "A" and the display "B|C". A
    // display may therefore contain bars, a key may not.
    return line.left(line.indexOf(u'|'));
}

QString TQVGridColumn::ChoiceDisplay(int i) const {
    const QString& line = fOptions[i];
    return line.mid(line.indexOf(u'|') + 1);
}

QString TQVGridColumn::DisplayOfKey(const QString& key) const {
    for (int i = 0; i < ChoiceCount(); ++i)
        if (ChoiceKey(i).compare(key, Qt::CaseInsensitive) == 0) return ChoiceDisplay(i);
    // An empty result can also come from a choice whose display is empty.
    return {};
}

bool TQVGridColumn::KeyOfDisplay(const QString& display, QString& key) const {
    for (int i = 0; i < ChoiceCount(); ++i)
        if (ChoiceDisplay(i) == display) {
            // When two choices share a display text, the first one gives the key. Without a match
            // key is left untouched.
            key = ChoiceKey(i);
            return true;
        }
    return false;
}

// ---- Template --------------------------------------------------------------------------------

TQVGridColumn* TQVGridColumns::AddColumn(const QStringList& attributes) {
    auto column = std::make_unique<TQVGridColumn>();
    column->fid = GridAttribute(attributes, "id");
    column->ftype = StrToFormFieldType(GridAttribute(attributes, "type"));
    column->fwidth = StrToIntDefault(GridAttribute(attributes, "width"), 0);
    column->fEvent = GridAttribute(attributes, "event");
    if (column->ftype == fftNumeric) {
        column->fMinValue = StrToIntDefault(GridAttribute(attributes, "min-value"), 0);
        column->fMaxValue = StrToIntDefault(GridAttribute(attributes, "max-value"), 0);
        column->fMaxDigits = StrToIntDefault(GridAttribute(attributes, "max-digits"), 1);
        column->fSpinEdit = StrToBoolDefault(GridAttribute(attributes, "spin-edit"), false);
    }
    // The vector holds pointers, so its growth does not move the columns and the returned pointer
    // stays good while further columns are added.
    FColumns.push_back(std::move(column));
    return FColumns.back().get();
}

bool TQVGridColumns::LoadFromText(const QString& text, QString* error) {
    FColumns.clear();
    QXmlStreamReader xml(text);
    // The column whose element is open; options outside a column are ignored because this is null
    // there.
    TQVGridColumn* current = nullptr;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            QStringList attributes;
            for (const QXmlStreamAttribute& a : xml.attributes())
                attributes.append(u'@' + a.name().toString() + u'=' + a.value().toString());
            const QStringView name = xml.name();
            if (name.compare(QLatin1String("GRIDCOLUMNS"), Qt::CaseInsensitive) == 0) {
                // A root element starts the list afresh, dropping columns read before it.
                FColumns.clear();
                current = nullptr;
            } else if (name.compare(QLatin1String("COLUMN"), Qt::CaseInsensitive) == 0) {
                current = AddColumn(attributes);
            } else if (current && name.compare(QLatin1String("options"), Qt::CaseInsensitive) == 0) {
                current->AddColumnOptions(attributes);
            } else if (current && name.compare(QLatin1String("option"), Qt::CaseInsensitive) == 0) {
                current->AddColumnOption(attributes);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (xml.name().compare(QLatin1String("COLUMN"), Qt::CaseInsensitive) == 0) current = nullptr;
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        if (error) *error = QStringLiteral("%1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber());
        // The error may come after several complete columns; they go too, so that no half template
        // is used.
        FColumns.clear();
        return false;
    }
    return true;
}

void TQVGridColumns::CreateFromTemplate(const QString& templatename) {
    FColumns.clear();
    const QString path = GetInputFormXmlPath(templatename);
    const QString text = LoadInputFormXml(templatename);
    QString error;
    // Empty text is sorted out first, as the parser would report it as malformed rather than
    // unreadable.
    if (text.isEmpty())
        TQVLogger::Log(QStringLiteral("GRID_TEMPLATE_UNREADABLE"), {path});
    else if (!LoadFromText(text, &error))
        TQVLogger::Log(QStringLiteral("GRID_TEMPLATE_MALFORMED"), {path, error});
}

TQVGridColumn* TQVGridColumns::FindColumnByName(const QString& fid, TQVDatatype datatype) {
    // The search runs backwards so that the later of two columns with the same id wins.
    for (auto it = FColumns.rbegin(); it != FColumns.rend(); ++it)
        if ((*it)->fid.compare(fid, Qt::CaseInsensitive) == 0) return it->get();
    auto column = std::make_unique<TQVGridColumn>();
    column->fid = fid;
    column->fwidth = 100;
    if (datatype == qvUndefined) datatype = GetFieldDatatype(QStringLiteral("GUESTDATA"), fid);
    switch (datatype) {
    case qvBoolean:
        column->ftype = fftCheck;
        break;
    case qvAmount:
    case qvInteger:
    case qvFloat:
        column->ftype = fftNumeric;
        break;
    case qvDate:
        column->ftype = fftDate;
        break;
    case qvRole:
        column->ftype = fftRoleCombo;
        break;
    default:
        column->ftype = fftText;
        break;
    }
    // The made column is kept, so the next lookup of this id returns the same object with its sort
    // state, whatever datatype is then passed.
    FColumns.push_back(std::move(column));
    return FColumns.back().get();
}

} // namespace qv
