/*
 * Tells the user and the log how a guest import ended. ShowWarnings tries three outcomes in order:
 * refused, finished without conflicting or unmatched keys, and finished with some. In the last one
 * LogResults writes the four counts ahead of the key lists. The answer is true for the middle
 * outcome alone.
 */
#include "eventdata/import_result.h"

#include "eventdata/role.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "foundation/shell_services.h"

namespace qv {

QString TImportResultData::ListText(const QList<TLine>& lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const TLine& line : lines)
        texts.append(line.Text);
    return texts.join(u'\n');
}

void TImportResultData::LogResults() const
{
    TQVLogger::Log(QStringLiteral("IMPORT_RESULTS"),
                   {EInsertCount(), EUpdateCount(), EConflictCount(), EUnmatchedCount()});
}

bool TImportResultData::ShowWarnings() const
{
    // Tested first: a refused import has changed nothing, so with its lists empty the next branch
    // would report success with zero counts.
    if (Refused()) {
        if (FGroupsWithoutRole > 0)
            ShowWarningFmt(QStringLiteral("IMPORT_TOO_MANY_GROUPS_WITHOUT"),
                           {FGroupsNeeded, FGroupsFree, RuntimeRoleIDCount, FGroupsWithoutRole});
        else
            ShowWarningFmt(QStringLiteral("IMPORT_TOO_MANY_GROUPS"), {FGroupsNeeded, FGroupsFree, RuntimeRoleIDCount});
        return false;
    }
    if (FConflictKeyList.isEmpty() && FUnmatchedKeyList.isEmpty()) {
        // Rows left out take precedence over the other texts. Without them, 3 added and 0 updated
        // gives IMPORT_INS_RESULT_OK, while 0 and 0 falls to the combined text at the end.
        if (FLeftOutCount > 0)
            ShowInformationFmt(QStringLiteral("IMPORT_STOPPED_RESULT"), {EInsertCount(), FLeftOutCount});
        else if (EInsertCount() > 0 && EUpdateCount() == 0)
            ShowInformationFmt(QStringLiteral("IMPORT_INS_RESULT_OK"), {EInsertCount()});
        else if (EUpdateCount() > 0 && EInsertCount() == 0)
            ShowInformationFmt(QStringLiteral("IMPORT_UPD_RESULT_OK"), {EUpdateCount()});
        else
            ShowInformationFmt(QStringLiteral("IMPORT_INSUPD_RESULT_OK"),
                               {EInsertCount(), EUpdateCount()});
        return true;
    }
    ShellServices().ShowLogConsole();
    LogResults();
    if (!FConflictKeyList.isEmpty())
        TQVLogger::Log(QStringLiteral("IMPORT_CONFLICT_LIST"), {ListText(FConflictKeyList)});
    if (!FUnmatchedKeyList.isEmpty())
        TQVLogger::Log(QStringLiteral("IMPORT_UNMATCHED_LIST"), {FUnmatchedKeyList.join(u'\n')});
    ShowWarningFmt(QStringLiteral("IMPORT_RESULT_WARNINGS"),
                   {EInsertCount(), EUpdateCount(), EConflictCount(), EUnmatchedCount()});
    return false;
}

} // namespace qv
