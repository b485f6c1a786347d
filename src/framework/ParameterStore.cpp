/*
 * Decides which settings keys are stored protected and writes one key's row of TAB_PARAMETROS
 * inside its own transaction.
 */
#include "framework/ParameterStore.h"

#include "core/DataAccess.h"
#include "core/InstallationKey.h"

namespace framework {

bool IsProtectedParameter(const QString& key) {
    // Only this key is protected; the match ignores case and surrounding blanks, so "
    // smtp_password" counts too.
    return key.trimmed().toUpper() == QLatin1String("SMTP_PASSWORD");
}

std::optional<QString> StoredParameterValue(const QString& key, const QString& value, QString* why) {
    // An empty value stays empty, even for a protected key.
    if (!IsProtectedParameter(key) || value.isEmpty()) return value;
    return core::ProtectSecret(value, why);
}

void StoreParameter(const QString& key, const QString& value) {
    using namespace core;
    const QString chave = key.trimmed().toUpper();
    WorkTransaction tx;
    OpenQuery(Query1, QStringLiteral("SELECT ID FROM TAB_PARAMETROS WHERE CHAVE = ?"), {chave});
    const bool exists = !AtEnd(Query1);
    if (exists) {
        ExecStatement(QStringLiteral("UPDATE TAB_PARAMETROS SET VALOR = ? WHERE CHAVE = ?"), {value, chave});
    } else {
        const QString id =
            NextFreeCode(QStringLiteral("GEN_TAB_PARAMETROS_ID"), QStringLiteral("TAB_PARAMETROS"));
        ExecStatement(
            QStringLiteral("INSERT INTO TAB_PARAMETROS (ID, CHAVE, DESCRICAO, VALOR) VALUES (?, ?, ?, ?)"),
            {id.toLongLong(), chave, chave, value});
    }
    // Reached only when no statement threw, so a failed update or insert is never committed.
    tx.commit();
}

}  // namespace framework
