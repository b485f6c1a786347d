#include "framework/SearchKinds.h"

#include <algorithm>

namespace framework {

namespace {

// Table and column names are ours; only the pattern and the company are parameters.
constexpr SearchKind kKinds[] = {
    {90, "CONSULTA DE RESPONSÁVEIS", "RESPONSAVEL", "ID", "DESCRICAO", false, "RESPONSAVEIS"},
    {91, "CONSULTA DE STATUS TRABALHO", "STATUS_TRABALHO", "ID", "DESCRICAO", false, "STATUS_TRABALHO"},
    {92, "CONSULTA DE TIPO DE TRABALHO", "TIPO_TRABALHO", "ID", "DESCRICAO", false, "TIPO_TRABALHO"},
    {93, "CONSULTA DE SUBITEM DE TRABALHO", "SUB_ITEM_TRABALHO", "ID", "DESCRICAO", false,
     "SUB_ITEM_TRABALHO"},
    {94, "CONSULTA DE PLANO DE TRABALHO", "PLANO_TRABALHO", "ID", "TITULO", false, "PLANO_TRABALHO"},
    {101, "CONSULTA DE PROJETOS", "PROJETO", "ID", "TITULO", true, nullptr},
    {102, "CONSULTA DE STATUS DE PROJETOS", "STATUS_PROJETO", "ID", "DESCRICAO", false, "STATUS_PROJETO"},
    {103, "CONSULTA DE TÓPICOS", "ATIVIDADE_TOPICO", "ID", "DESCRICAO", true, "ATIVIDADE_TOPICO"},
    {104, "CONSULTA DE STATUS", "ATIVIDADE_STATUS", "ID", "DESCRICAO", true, "ATIVIDADE_STATUS"},
    {107, "CONSULTA DE RESPONSÁVEL PGA", "ATIVIDADE_RESPONSAVEL", "ID", "DESCRICAO", true,
     "ATIVIDADE_RESPONSAVEL"},
};

}  // namespace

QString searchPatternParameter() {
    return QStringLiteral("CAST(? AS VARCHAR(%1) CHARACTER SET UTF8)").arg(kMaxSearchText + 2);
}

QString searchCondition(const QString& column) {
    // The collation on both sides: on the column alone the pattern's own
    // (exact) collation would decide, on the pattern alone the column's.
    return QStringLiteral("%1 COLLATE UNICODE_CI_AI LIKE %2 COLLATE UNICODE_CI_AI")
        .arg(column, searchPatternParameter());
}

std::span<const SearchKind> searchKinds() {
    return kKinds;
}

const SearchKind* findSearchKind(int kind) {
    const auto it = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [kind](const SearchKind& k) { return k.kind == kind; });
    return it == std::end(kKinds) ? nullptr : it;
}

QString searchStatement(const SearchKind& kind) {
    const QString code = QLatin1String(kind.codeColumn);
    const QString description = QLatin1String(kind.descriptionColumn);
    // The pattern is its own text, not the column's: a text longer than the
    // column finds nothing instead of failing.
    QString sql = QStringLiteral("SELECT %1 AS CODIGO, %2 AS DESCRICAO FROM %3 WHERE %4")
                      .arg(code, description, QLatin1String(kind.table), searchCondition(description));
    if (kind.currentCompanyOnly) sql += QStringLiteral(" AND ID_EMPRESA = ?");
    sql += QStringLiteral(" ORDER BY %1 COLLATE UNICODE").arg(description);
    return sql;
}

}  // namespace framework
