#include "DbUpdate.h"

#include <QDir>
#include <QFile>

#include "AppInfo.h"
#include "DataAccess.h"
#include "TfrmLogErro.h"
#include "TraceLog.h"
#include "text/Codepage.h"

namespace core {

QString updateScriptPath(const QString& systemName, int version) {
    const QString name = QStringLiteral("%1_%2.QDX").arg(systemName).arg(version);
    const QDir dir(programPath(QStringLiteral("QDX")));
    if (!dir.exists()) return QString();
    if (QFile::exists(dir.filePath(name))) return dir.filePath(name);
    // Files copied from Windows may come in another letter case.
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    return QString();
}

QStringList readScriptLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                              .arg(QDir::toNativeSeparators(path), f.errorString()));
    QString text = textcp::decodeUtf8OrAnsi(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end does not make one more (empty) line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString DatabaseVersionText() {
    try {
        Lookup look;
        OpenQuery(Query1, QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 1"));
        if (!AtEnd(Query1)) return FieldText(Query1, QStringLiteral("VALOR"));
    } catch (const fbdb::Error&) {
    }
    return QStringLiteral("0 ");
}

namespace {

int versionNumber(const QVariant& value) {
    const QString text = value.toString();
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) throw UpdateError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return v;
}

}  // namespace

void AtualizaBanco(const QString& systemName, QWidget* reportOwner) {
    TDM* dm = TDM::instance();
    if (!dm) throw UpdateError(QStringLiteral("Módulo de dados não criado"));
    // The version row is read and locked in a transaction of its own; a
    // second workstation waits here until the first has finished a script
    // and raised the version, then reads the new version.
    fbdb::Transaction lock(dm->CI_DADOS, fbdb::Isolation::ReadCommittedWait, QStringLiteral("VersionLock"));
    lock.setDefaultAction(fbdb::EndAction::Rollback);
    fbdb::Query q(lock);
    static const QString readSql = QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 1 WITH LOCK");
    static const QString raiseSql = QStringLiteral("UPDATE VERSAO_BANCO SET VALOR = ? WHERE TIPO = 1");
    for (;;) {
        WriteTrace(readSql);
        q.setSql(readSql);
        q.open();
        if (q.atEnd()) throw UpdateError(QStringLiteral("'' não é um valor inteiro válido"));
        const int version = versionNumber(q.value(QStringLiteral("VALOR")));
        q.close();
        const QString path = updateScriptPath(systemName, version);
        if (path.isEmpty()) {
            lock.commit();
            return;
        }
        WriteTraceValue(QStringLiteral("Processando arquivo"),
                        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
        for (const QString& line : readScriptLines(path)) {
            if (line.startsWith(QLatin1Char('#'))) continue;
            try {
                WorkTransaction tx;
                ExecStatement(line);
                tx.commit();
            } catch (const fbdb::Error& e) {
                // The guard has rolled the line back before the report opens.
                ReportError(reportOwner, QStringLiteral("OUT0001"), line, e.message());
            }
        }
        WriteTrace(raiseSql);
        q.setSql(raiseSql);
        q.setParams({QString::number(version + 1)});
        q.exec();
        lock.commit();
    }
}

}  // namespace core
