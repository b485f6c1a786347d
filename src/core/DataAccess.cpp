#include "DataAccess.h"

#include <QRegularExpression>

#include "AppInfo.h"
#include "InstallationKey.h"
#include "TextUtils.h"
#include "TraceLog.h"
#include "secrets/Secrets.h"

namespace core {

namespace {

TDM& dm() {
    TDM* d = TDM::instance();
    if (!d) throw fbdb::Error(QStringLiteral("Módulo de dados não criado"));
    return *d;
}

void run(fbdb::Query& q, const QString& sql, const QVariantList& params, bool select) {
    q.close();
    q.setSql(sql);
    q.setParams(params);
    if (select)
        q.open();
    else {
        q.exec();
        q.close();
    }
}

}  // namespace

void OpenQuery(SharedQuery q, const QString& sql, const QVariantList& params) {
    WriteTrace(sql);
    run(dm().query(q), sql, params, true);
}

void ExecStatement(const QString& sql, const QVariantList& params) {
    WriteTrace(sql);
    run(dm().Query1, sql, params, false);
}

void ExecLogStatement(const QString& sql, const QVariantList& params) {
    run(dm().QLog, sql, params, false);
}

QVariant FieldValue(SharedQuery q, const QString& column) {
    return dm().query(q).value(column);
}

QString FieldText(SharedQuery q, const QString& column) {
    return fbdb::valueToText(FieldValue(q, column), shortDateFormat(), longTimeFormat());
}

void NextRow(SharedQuery q) {
    dm().query(q).next();
}

bool AtEnd(SharedQuery q) {
    return dm().query(q).atEnd();
}

bool IsEmpty(SharedQuery q) {
    return dm().query(q).isEmpty();
}

void SetWorkTransaction(bool active) {
    fbdb::Transaction& t = dm().IBTransaction1;
    if (active) {
        if (!t.active()) t.start();
    } else if (t.active()) {
        t.rollback();
    }
}

void CommitWork() {
    fbdb::Transaction& t = dm().IBTransaction1;
    if (t.active()) t.commit();
}

void RollbackWork() {
    fbdb::Transaction& t = dm().IBTransaction1;
    if (t.active()) t.rollback();
}

QString NextGeneratorValue(const QString& generator) {
    // A generator's name is an identifier of ours, never user input; refuse anything else.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!ident.match(generator).hasMatch())
        throw fbdb::Error(QStringLiteral("Nome de gerador inválido: %1").arg(generator));
    fbdb::Query& q = dm().IBSeq;
    q.close();
    q.setSql(QStringLiteral("SELECT GEN_ID(%1, 1) AS CODIGO FROM RDB$DATABASE").arg(generator));
    q.open();
    QString v = q.value(QStringLiteral("CODIGO")).toString();
    q.close();
    return v;
}

QString ReadParameter(const QString& key) {
    const QString upper = key.toUpper();
    OpenQuery(Query1, QStringLiteral("SELECT VALOR FROM TAB_PARAMETROS WHERE CHAVE = ?"), {upper});
    QString value = AtEnd(Query1) ? QString() : FieldText(Query1, QStringLiteral("VALOR"));
    const bool secret = upper == QLatin1String("SMTP_PASSWORD");
    if (secret && secrets::isProtected(value)) value = RevealSecret(value).value_or(QString());
    WriteTraceValue(key, secret ? QString() : value);
    return value;
}

QVariant SqlDate(const QString& typed) {
    if (typed.isEmpty() || typed == emptyDateMask()) return QVariant();
    auto d = parseDate(typed);
    if (!d) throw fbdb::Error(QStringLiteral("'%1' não é uma data válida").arg(typed));
    return *d;
}

QVariant SqlDateTime(const QString& typed) {
    static const QString emptyDateTime = QStringLiteral("  /  /       :  ");
    if (typed.isEmpty() || typed == emptyDateMask() || typed == emptyDateTime) return QVariant();
    const QString t = typed.trimmed();
    const qsizetype space = t.indexOf(QLatin1Char(' '));
    const QString datePart = space < 0 ? t : t.left(space);
    const QString timePart = space < 0 ? QString() : t.mid(space + 1).trimmed();
    auto d = parseDate(datePart);
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        time = QTime::fromString(timePart, QStringLiteral("H:mm:ss"));
        if (!time.isValid()) time = QTime::fromString(timePart, QStringLiteral("H:mm"));
    }
    if (!d || !time.isValid())
        throw fbdb::Error(QStringLiteral("'%1' não é uma data e hora válida").arg(typed));
    return QDateTime(*d, time);
}

QVariant SqlValue(const QString& typed, int kind, const QString& defaultValue) {
    QString t = kind == 4 ? typed.trimmed() : typed;
    if (t.isEmpty()) {
        if (defaultValue.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return QVariant();
        t = defaultValue;
    } else {
        t = ReplaceAll(t, QStringLiteral("'"), QString());
    }
    if (kind == 0) {
        bool ok = false;
        qlonglong n = t.trimmed().toLongLong(&ok);
        if (ok) return n;
        double d = t.trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return t;
}

}  // namespace core
