/*
 * Writes one EVENTOS_LOG row per call and commits the data module's event-log transaction. A
 * database failure rolls that transaction back and shows a warning instead of propagating, so
 * callers such as the login go on.
 */
#include "core/EventLog.h"

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/MainValues.h"
#include "core/SessionUser.h"
#include "core/TextUtils.h"
#include "platform/dialogs/Dialogs.h"

namespace core {

void LogEvent(const QString& screen, const QString& operation, const QString& content) {
    static const QString sql = QStringLiteral(
        "INSERT INTO EVENTOS_LOG (SEQUENCIA, DATA, EMPRESA, USUARIO, TELA, OPERACAO, CONTEUDO) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    try {
        const QString sequencia = NextGeneratorValue(QStringLiteral("S_EVENTOSLOG"));
        const SessionUser& v = sessionUser();
        // Single quotes in operation and content become "|": "O'Brien" is stored as "O|Brien".
        ExecLogStatement(sql, {SqlValue(sequencia, 0, QStringLiteral("null")), now(),
                               SqlValue(v.company, 0, QStringLiteral("1")),
                               SqlValue(v.login, 1, QStringLiteral("OWNER")),
                               SqlValue(screen, 1, QStringLiteral("null")),
                               SqlValue(ReplaceAll(operation, QStringLiteral("'"), QStringLiteral("|")), 1,
                                        QStringLiteral("null")),
                               SqlValue(ReplaceAll(content, QStringLiteral("'"), QStringLiteral("|")), 1,
                                        QStringLiteral("null"))});
        DataModule::instance()->eventLogTransaction.commit();
    } catch (const platform::db::Error& e) {
        if (DataModule* dm = DataModule::instance(); dm && dm->eventLogTransaction.active()) {
            try {
                // A failing rollback is swallowed so that the warning below is still shown.
                dm->eventLogTransaction.rollback();
            } catch (const platform::db::Error&) {
            }
        }
        // The warning shows the statement with its placeholders, not the values.
        platform::dialogs::warning(e.message() + QLatin1Char('\n') + sql);
    }
}

}  // namespace core
