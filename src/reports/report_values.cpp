/*
 * Computes the texts that reports print. Attribute values are small expressions told apart by
 * their first character; evaluating one may evaluate further ones, down to a nesting limit, and
 * may read fields from the report's own data, the guest at hand or the field service. A second
 * group formats raw field values by their datatype, with booleans, translated texts and roles
 * handled in one shared step. The rest turns amounts into text and compares or trims strings.
 */
#include "reports/report_values.h"

#include "eventdata/data_services.h"
#include "eventdata/data_types.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/role.h"
#include "foundation/comma_text.h"
#include "foundation/date_time.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "plan/guest.h"
#include "reports/report_document.h"

#include <QLocale>

namespace qv::report {

namespace {

const QString ValuesDataText = QStringLiteral("DATA_TEXT");

bool StartsAscii(const QString& text, const char* prefix) {
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

QString Evaluate(TQV_Document* document, const QString& text, int depth);

// Reads a field through the field service, the report's settings as default data set.
QString ServiceField(TQV_Document* document, const QString& path) {
    TGenericDataSet* reportdata = document->ReportData();
    IQVDataServices* services = GetDataServices();
    bool found = false;
    if (services != nullptr) return services->GetFieldValue(path, reportdata, found);
    return GetFieldValueByPath(nullptr, path, reportdata, found);
}

QString FieldReference(TQV_Document* document, const QString& ref, int depth) {
    QString name = ref;
    QString index;
    bool hasIndex = false;
    // Taking the first bracket and cutting one character at the end lets an index hold a reference
    // of its own: "A[@B[1]]" gives the name "A" and the index "@B[1]".
    const qsizetype bracket = ref.indexOf(u'[', 1);
    if (bracket > 0) {
        name = ref.left(bracket);
        index = ref.mid(bracket + 1, ref.size() - bracket - 2);
        hasIndex = true;
    }
    QString value;
    const QString& prefix = document->DataPrefix();
    if (name.startsWith(prefix, Qt::CaseInsensitive)) {
        const TGenericDataSet* reportdata = document->ReportData();
        value = reportdata != nullptr ? reportdata->GetField(name.mid(prefix.size())) : QString();
    } else if (StartsAscii(name, "GUESTDATA.") && document->ContextGuest() != nullptr) {
        return document->ContextGuest()->GetFieldValue(name.mid(10));
    } else {
        value = ServiceField(document, name);
    }
    if (!hasIndex) return value;
    const qint32 i = StrToIntZero(Evaluate(document, index, depth + 1));
    // Bound after the index is evaluated, since that may call CommaItems itself; no such call then
    // comes between taking the reference and reading from it. Positions count from 1, and one
    // outside the list gives empty text.
    const QStringList& items = document->CommaItems(value);
    if (i < 1 || i > items.size()) return QString();
    return items[i - 1];
}

QString Evaluate(TQV_Document* document, const QString& text, int depth) {
    if (text.isEmpty()) return QString();
    // Each inner evaluation adds 1 to depth, so the limit bounds the recursion. Only the part
    // nested too deep becomes empty; the text around it is still produced.
    if (depth > MaxValueNesting) {
        document->LogLimit(QStringLiteral("values nested deeper than %1").arg(MaxValueNesting));
        return QString();
    }
    switch (text.front().unicode()) {
    // The rest is evaluated first, so "$@NAME" looks up the value of the field NAME. The key
    // itself serves as the fallback text.
    case u'$': {
        const QString key = Evaluate(document, text.mid(1), depth + 1);
        return LocalizeString(ValuesDataText, key, key);
    }
    case u'\'':
        // Quotes let a text start with a special character: "'@home'" gives "@home". The last
        // character is cut off whatever it is.
        return text.size() < 2 ? QString() : text.mid(1, text.size() - 2);
    case u'=': {
        if (text.startsWith(QLatin1String("=count("))) {
            QString path = text.mid(7, text.size() - 8);
            if (path.startsWith(document->DataPrefix(), Qt::CaseInsensitive))
                path = path.mid(document->DataPrefix().size());
            return QString::number(document->CommaItems(ServiceField(document, path)).size());
        }
        if (text.startsWith(QLatin1String("=concat("))) {
            const QString rest = text.mid(8);
            // Splits at the first comma, quoted or not, so a nested call belongs in the second
            // argument: "=concat(@A,=concat(-,@B))" splits into "@A" and "=concat(-,@B)", and with
            // the values x and y gives "x-y". A blank after the comma stays and makes " @B" plain
            // text.
            const qsizetype comma = rest.indexOf(u',');
            if (comma < 0) return QLatin1String("ERROR: ") + text;
            return Evaluate(document, rest.left(comma), depth + 1) +
                   Evaluate(document, rest.mid(comma + 1, rest.size() - comma - 2), depth + 1);
        }
        return QString();
    }
    case u'@':
        return FieldReference(document, text.mid(1), depth);
    default:
        return text;
    }
}

// Booleans, translated texts and roles; true when the type was one of them.
bool FormatCommon(TQVDatatype type, const QString& value, QString& out) {
    switch (type) {
    case qvBoolean:
        if (value.isEmpty() || value == u"0")
            out = LocalizeString(ValuesDataText, QStringLiteral("BOOL_FALSE"), QString());
        else if (value == u"1")
            out = LocalizeString(ValuesDataText, QStringLiteral("BOOL_TRUE"), QStringLiteral("x"));
        else
            out = value;
        return true;
    case qvStringTranslate:
        out = LocalizeText(ValuesDataText, value, value);
        return true;
    case qvRole: {
        // A guest gives its role by name already; only a role id is looked up.
        bool isNumber = false;
        value.trimmed().toInt(&isNumber);
        if (!isNumber && !value.trimmed().isEmpty()) {
            out = value;
            return true;
        }
        const qint32 id = StrToIntZero(value);
        if (id <= 0) {
            out = QString();
            return true;
        }
        IQVDataServices* services = GetDataServices();
        TRoleConfig* config = services != nullptr ? services->RoleConfig() : nullptr;
        // Without a role list the id stays visible, as in "ROLE 5"; when the list lacks the id,
        // the value is given as it came.
        if (config == nullptr || config->RoleList() == nullptr) {
            out = QLatin1String("ROLE ") + value;
            return true;
        }
        const TQV_Role* role = config->RoleList()->FindRoleByID(id);
        out = role != nullptr ? role->GetDisplayName() : value;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

QString EvaluateValue(TQV_Document* document, const QString& text) {
    return Evaluate(document, text, 0);
}

QString GetFieldReference(TQV_Document* document, const QString& name) {
    return FieldReference(document, name, 0);
}

QString FormatFieldValue(const QString& kind, const QString& fieldname, const QString& value) {
    const TQVDatatype type = GetFieldDatatype(kind, fieldname);
    QString out;
    if (FormatCommon(type, value, out)) return out;
    switch (type) {
    case qvDate: {
        const TDateTime d = ISOToDate(value);
        return d.Value == 0 ? QString() : DateToShortText(d);
    }
    case qvDateTime: {
        const TDateTime d = ISOToDateTime(value);
        return d.Value == 0 ? QString() : DateTimeToShortText(d);
    }
    case qvTime: {
        const double t = ISOToTime(value);
        return t == 0 ? QString() : TimeToShortText(TDateTime(t));
    }
    default:
        return value;
    }
}

// Dates and times are given as stored; only the types FormatCommon knows are changed.
QString FormatSeatFieldValue(const QString& fieldname, const QString& value) {
    QString out;
    if (FormatCommon(GetFieldDatatype(QStringLiteral("GUESTDATA"), fieldname), value, out))
        return out;
    return value;
}

QString CurrencyToNumberText(TCurrency value) {
    const QLocale locale = ProgramLocale();
    // Four decimals are written and then cut back. With a decimal comma and grouping points,
    // 1234.5 goes from "1.234,5000" through "1.234,5" to "1234,5", and 100 from "100,0000" through
    // "100," to "100"; zeros of the whole part survive because the loop stops at the separator.
    QString text = locale.toString(value.ToDouble(), 'f', 4);
    // Trailing zeros of the fraction, and a bare separator, are dropped.
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(u'0')) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    text.remove(locale.groupSeparator());
    return text;
}

QString AmountToMoneyText(const QString& value) {
    double amount = 0;
    if (!ReadAmountText(value, amount)) amount = 0;
    return FormatMoney(TCurrency::FromDouble(amount).ToDouble(), ProgramCurrency());
}

// Folds only A to Z and compares all else by code unit, so the order does not depend on a locale:
// "ab" comes before "ABC", and "Ä" differs from "ä".
int CompareAsciiText(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Leading blanks stay; text of blanks alone becomes empty.
QString TrimRight(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text[n - 1].unicode() <= 32) --n;
    return text.left(n);
}

} // namespace qv::report
