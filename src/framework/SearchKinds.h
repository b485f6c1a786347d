#pragma once
// The search kinds of the general search dialog that this system opens: the
// number a record screen searches by, the dialog's title, the
// table searched, its code and description columns, whether only the rows of
// the current company are listed, and the name the search's event-log entry
// carries (empty: the kind writes none).

#include <QString>
#include <span>

namespace framework {

struct SearchKind {
    int kind;
    const char* title;
    const char* table;
    const char* codeColumn;
    const char* descriptionColumn;
    bool currentCompanyOnly;  // rows whose ID_EMPRESA is the current company
    const char* eventName;    // nullptr: no event-log entry
};

// Every kind, in ascending order.
std::span<const SearchKind> searchKinds();
// The kind's entry; nullptr for a kind this system does not have.
const SearchKind* findSearchKind(int kind);

// The search's statement: code (CODIGO) and description (DESCRICAO) of the
// rows whose description is LIKE the first parameter, whatever the letters'
// case and accents (and,
// for the company's own kinds, whose ID_EMPRESA is the second), ordered by
// the description as a Brazilian reader expects.
QString searchStatement(const SearchKind& kind);

// The longest text the search dialogs take.
inline constexpr int kMaxSearchText = 1000;
// The LIKE pattern's parameter, typed for a pattern of that text and its "%"
// (a text longer than the column searched finds nothing, as it should).
QString searchPatternParameter();
// The condition of a search on a text column: the column is LIKE the pattern
// parameter whatever the case and the accents ("negocios" finds "Negócios",
// "ACAO" finds "ação"); "%" and "_" keep their LIKE meaning.
QString searchCondition(const QString& column);

}  // namespace framework
