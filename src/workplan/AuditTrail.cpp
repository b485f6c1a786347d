#include "workplan/AuditTrail.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include "core/DataAccess.h"
#include "core/MainValues.h"
#include "platform/richtext/RichText.h"

namespace workplan {

namespace {

using core::SharedQuery;

struct FieldInfo {
    QString column;
    QString label;
    QString catalogue;  // the table whose DESCRICAO names the id; empty when none
    bool richText = false;
};

const QList<FieldInfo>& fieldInfos() {
    static const QList<FieldInfo> infos = {
        {QStringLiteral("ID_TIPO"), QStringLiteral("Entidade / Instituição"),
         QStringLiteral("TIPO_TRABALHO")},
        {QStringLiteral("ID_SUBITEM"), QStringLiteral("Área / Departamento 1"),
         QStringLiteral("SUB_ITEM_TRABALHO")},
        {QStringLiteral("ID_SUBITEM2"), QStringLiteral("Área / Departamento 2"),
         QStringLiteral("SUB_ITEM_TRABALHO")},
        {QStringLiteral("TITULO"), QStringLiteral("Assunto / Atividade"), {}},
        {QStringLiteral("ID_STATUS"), QStringLiteral("Status do Plano de Trabalho"),
         QStringLiteral("STATUS_TRABALHO")},
        {QStringLiteral("ID_RESPONSAVEL1"), QStringLiteral("Responsável 1"), QStringLiteral("RESPONSAVEL")},
        {QStringLiteral("ID_RESPONSAVEL2"), QStringLiteral("Responsável 2"), QStringLiteral("RESPONSAVEL")},
        {QStringLiteral("ID_RESPONSAVEL3"), QStringLiteral("Responsável 3"), QStringLiteral("RESPONSAVEL")},
        {QStringLiteral("DATA_INICIO"), QStringLiteral("Data Início"), {}},
        {QStringLiteral("PRAZO_CONCLUSAO"), QStringLiteral("Prazo p/Conclusão"), {}},
        {QStringLiteral("DATA_TERMINO"), QStringLiteral("Data Término"), {}},
        {QStringLiteral("PROVIDENCIA2"), QStringLiteral("Providências / Observações"), {}, true},
        {QStringLiteral("OBSERVACAO"), QStringLiteral("Resultados"), {}, true},
        {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), {}},
        {QStringLiteral("DELETADO"), QStringLiteral("Deletado"), {}},
    };
    return infos;
}

const FieldInfo* infoOf(const QString& column) {
    for (const FieldInfo& f : fieldInfos())
        if (f.column == column) return &f;
    return nullptr;
}

// Bookkeeping columns that change with every save.
bool isBookkeeping(const QString& column) {
    static const QStringList skip = {QStringLiteral("ID"), QStringLiteral("ID_EMPRESA"),
                                     QStringLiteral("USUARIO"), QStringLiteral("DATA_ALTERACAO")};
    return skip.contains(column);
}

QVariantMap upperKeys(const QVariantMap& m) {
    QVariantMap out;
    for (auto it = m.cbegin(); it != m.cend(); ++it) out.insert(it.key().toUpper(), it.value());
    return out;
}

// A value as the trail compares and keeps it (without the catalogue description).
QString plainValue(const QString& column, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    const FieldInfo* info = infoOf(column);
    if (info && info->richText) {
        QString text = platform::richtext::storedToPlainText(v.toString());
        while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
        return text;
    }
    switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        case QMetaType::QDateTime:
            return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        default:
            break;
    }
    return v.toString().trimmed();
}

// "id - DESCRIÇÃO" for a catalogue id (the id alone when the row is gone).
QString describe(const FieldInfo* info, const QString& value) {
    if (!info || info->catalogue.isEmpty() || value.isEmpty()) return value;
    bool ok = false;
    const qlonglong id = value.toLongLong(&ok);
    if (!ok) return value;
    // The table name is one of ours, never user input.
    core::OpenQuery(SharedQuery::QProcura,
                    QStringLiteral("SELECT DESCRICAO FROM %1 WHERE ID = ?").arg(info->catalogue), {id});
    const QString d = core::AtEnd(SharedQuery::QProcura)
                          ? QString()
                          : core::FieldText(SharedQuery::QProcura, QStringLiteral("DESCRICAO"));
    return d.isEmpty() ? value : value + QStringLiteral(" - ") + d;
}

struct Row {
    QString column, before, after;
};

}  // namespace

const QStringList& auditedFields() {
    static const QStringList fields = [] {
        QStringList l;
        for (const FieldInfo& f : fieldInfos()) l << f.column;
        return l;
    }();
    return fields;
}

QString auditFieldLabel(const QString& column) {
    const FieldInfo* info = infoOf(column);
    return info ? info->label : column;
}

int RecordWorkPlanChange(const QString& itemCode, const QString& kind, const QVariantMap& beforeIn,
                         const QVariantMap& afterIn, AuditChange* sharedChange) {
    const QVariantMap before = upperKeys(beforeIn);
    const QVariantMap after = upperKeys(afterIn);
    QList<Row> rows;
    if (kind == kAuditDelete) {
        const QString was = plainValue(QStringLiteral("DELETADO"), before.value(QStringLiteral("DELETADO")));
        const QString now = plainValue(QStringLiteral("DELETADO"), after.value(QStringLiteral("DELETADO")));
        rows.append({QStringLiteral("DELETADO"), was.isEmpty() ? QStringLiteral("N") : was,
                     now.isEmpty() ? QStringLiteral("S") : now});
    } else {
        // Known columns in screen order, then any other column written.
        QStringList columns = auditedFields();
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (!columns.contains(it.key())) columns << it.key();
        for (const QString& c : columns) {
            if (isBookkeeping(c) || !after.contains(c)) continue;
            const QString now = plainValue(c, after.value(c));
            const QString was = kind == kAuditInsert ? QString() : plainValue(c, before.value(c));
            if (now == was) continue;
            rows.append({c, was, now});
        }
    }
    if (rows.isEmpty()) return 0;

    // One change number and one server time for every row of the change.
    AuditChange own;
    AuditChange& c = sharedChange ? *sharedChange : own;
    if (c.number.isNull()) {
        core::OpenQuery(SharedQuery::QProcura,
                        QStringLiteral("SELECT GEN_ID(S_AUD_PLANO_TRABALHO, 1) AS N, CURRENT_TIMESTAMP AS T "
                                       "FROM RDB$DATABASE"));
        c.number = core::FieldValue(SharedQuery::QProcura, QStringLiteral("N"));
        c.when = core::FieldValue(SharedQuery::QProcura, QStringLiteral("T"));
    }
    const QVariant change = c.number;
    const QVariant when = c.when;
    const core::MainValues& values = core::mainValues();
    const QVariant company =
        values.cod_empresa.trimmed().isEmpty() ? QVariant() : QVariant(values.cod_empresa.trimmed());
    const QString user = values.panel(0);
    for (const Row& r : rows) {
        const FieldInfo* info = infoOf(r.column);
        const QString was = describe(info, r.before);
        const QString now = describe(info, r.after);
        core::ExecStatement(
            QStringLiteral(
                "INSERT INTO AUD_PLANO_TRABALHO (ID_ALTERACAO, CAMPO, ID_PLANO_TRABALHO, ID_EMPRESA, "
                "DATA_ALTERACAO, USUARIO, TIPO_ALTERACAO, VALOR_ANTERIOR, VALOR_NOVO) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {change, r.column, itemCode.trimmed().toLongLong(), company, when, user, kind,
             was.isEmpty() ? QVariant() : QVariant(was), now.isEmpty() ? QVariant() : QVariant(now)});
    }
    return int(rows.size());
}

}  // namespace workplan
