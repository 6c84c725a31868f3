#pragma once

// Every text the user sees is looked up by section and key in the language files of the
// current language, with a default from the caller. Texts the files lack are collected with
// their defaults in a per-user file ("qvlang_" + language + ".ini" in the user configuration
// folder), which is never read back.
//
// Layers, each a file in the configuration folder, a later one winning key by key:
// "qvlang_LANG.ini", "qvlang_pro_LANG.ini", "qvlang_P_LANG.ini" (P: the partner id).

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace qv {

class TCustomIniFile;
class TQVLangInifile;

// The current language code in upper case ("DE" when none is stored).
QString GetLanguage();
// Makes the code (upper-cased) the current language: stores it, reads the layers anew and
// opens the missing-text file of that language.
void SetLanguage(const QString& code);
// A number as ProgramLocale() writes it: German "1,5", English "1.5"; decimals < 0 gives
// the shortest exact form, else that many decimals. No group separators.
QString LocalizedNumber(double value, int decimals = -1);
// An amount as the planner or the program stored it: in the program's number format (German
// "1.200,50"), in the plain format the amount fields write ("1200.50"), or in the number format
// of the program's other language (a price typed before the language changed). False for any
// other text and for amounts of a hundred billion and more; value is then left alone.
bool ReadAmountText(const QString& text, double& value);
// An amount with two decimals in the program's number format and the currency where the
// language puts it: German "1.234,50 €", English "€1,234.50" ("CHF 1,234.50"). Without a
// currency the bare number.
QString FormatMoney(double amount, const QString& currency);
// The locale of the program's language (English for a language Qt does not know): every
// number, amount, date and time shown, printed or read from the user, and collation, follow it,
// whatever the system's locale. SetLanguage makes it Qt's default locale too.
QLocale ProgramLocale();
// The collator names and other texts of a list are sorted with: the rules of the program's
// language (whatever the system's locale), without regard to letter case, numbers inside a text
// compared as numbers ("Table 2" before "Table 10").
QCollator NameCollator();
// NameCollator() kept for the calling thread and made anew after the language changed: for
// comparisons made one at a time, where a collator per comparison would cost too much.
const QCollator& ThreadNameCollator();
// Installs Qt's own translations of the language (SetLanguage does); nothing without them.
void LoadQtTranslations(const QString& code);
// Writes the texts recorded as missing since the last write (the writes otherwise come when the
// application next handles its events, and when it ends).
void FlushMissingTexts();
// Writes the texts recorded as missing that are not written yet, also where an earlier write
// failed; why not, empty when they are written or there are none.
QString WriteMissingTexts();
// The store of the current language; null before the first SetLanguage.
const TQVLangInifile* LanguageStore();

// The text, or the default when the language files lack it (and the default is then
// recorded in the missing-text file). An empty key gives the empty text. A lookup before
// the first SetLanguage gives the default.
QString LocalizeString(const QString& section, const QString& key, const QString& defaultValue);
// The texts a key has in the language files of every language (of the language menu, the
// current one and each the configuration folder has a file of), without those that lack it; nothing is recorded as missing. For
// telling a text the program wrote from one a planner typed, whichever language it was
// written in.
QStringList LocalizeStringInEveryLanguage(const QString& section, const QString& key);
// As LocalizeString; then every backslash-n in the result becomes CR LF.
QString LocalizeText(const QString& section, const QString& key, const QString& defaultValue);
// A found text unchanged; only a used default has its backslash-n turned into LF.
QString LocalizeTextLF(const QString& section, const QString& key, const QString& defaultValue);
// Every item of a comma list through "DATA_TEXT"; one item comes back bare, several as a
// comma list again.
QString LocalizeCommaList(const QString& text);
// "$key" is looked up in "FORM_DESCRIPTIONS" as formName_key (default: the key's "DATA_TEXT");
// any other value comes back unchanged.
QString LocalizeFormDescription(const QString& formName, const QString& value);

// The input form file of the current language ("INPUT_FORMS", default name_LANG.xml),
// found through the form folders.
QString GetInputFormXmlPath(const QString& name);
// Its text; empty when the file is missing, not a regular file or larger than MaxIniFileSize.
QString LoadInputFormXml(const QString& name);

// The codes of the language menu: the key names of section "Languages" of the
// configuration, in file order.
QStringList GetLanguageCodes(TCustomIniFile* config);
// "en", "de" or "fr" from the user's locale, else "en"; empty when the locale has no code.
QString GetSystemLanguage();

bool StartsText(const QString& text, const QString& prefix);
bool EndsText(const QString& text, const QString& suffix);

} // namespace qv
