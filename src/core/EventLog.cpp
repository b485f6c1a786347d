#include "EventLog.h"

#include "AppInfo.h"
#include "DataAccess.h"
#include "MainValues.h"
#include "TextUtils.h"
#include "dialogs/Dialogs.h"

namespace core {

void LogEvent(const QString& screen, const QString& operation, const QString& content) {
    static const QString sql = QStringLiteral(
        "INSERT INTO EVENTOS_LOG (SEQUENCIA, DATA, EMPRESA, USUARIO, TELA, OPERACAO, CONTEUDO) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    try {
        const QString sequencia = NextGeneratorValue(QStringLiteral("S_EVENTOSLOG"));
        const MainValues& v = mainValues();
        ExecLogStatement(sql, {SqlValue(sequencia, 0, QStringLiteral("null")), now(),
                               SqlValue(v.cod_empresa, 0, QStringLiteral("1")),
                               SqlValue(v.panel(0), 1, QStringLiteral("OWNER")),
                               SqlValue(screen, 1, QStringLiteral("null")),
                               SqlValue(ReplaceAll(operation, QStringLiteral("'"), QStringLiteral("|")), 1,
                                        QStringLiteral("null")),
                               SqlValue(ReplaceAll(content, QStringLiteral("'"), QStringLiteral("|")), 1,
                                        QStringLiteral("null"))});
        TDM::instance()->IBTransactionLog.commit();
    } catch (const fbdb::Error& e) {
        if (TDM* dm = TDM::instance(); dm && dm->IBTransactionLog.active()) {
            try {
                dm->IBTransactionLog.rollback();
            } catch (const fbdb::Error&) {
            }
        }
        dlg::warning(e.message() + QLatin1Char('\n') + sql);
    }
}

}  // namespace core
