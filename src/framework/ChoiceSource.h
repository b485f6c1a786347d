#pragma once
// Where the rows of a keyed list come from: the rows of a catalogue table
// that may be chosen (active, not marked deleted, of the current company
// where the lists and reports that show the choice join within the company),
// in the database's collation order. A row that a record holds but that is no
// longer offered (retired, or of another company) is offered too while the
// record holds it, so that opening a record never loses its value.
//
// The read runs inside the caller's look-up, on a query of its own.

#include <QString>

#include "framework/KeyedComboBox.h"

namespace framework {

struct ChoiceSource {
    QString table;
    QString descriptionColumn = QStringLiteral("DESCRICAO");
    // The company column; empty: rows of every company are offered.
    QString companyColumn = QStringLiteral("ID_EMPRESA");
    // The flag column of active rows ("S"); empty: every row.
    QString activeColumn = QStringLiteral("ATIVO");
    // Rows marked "S" in this column are not offered; empty: none are marked.
    QString deletionMark;
    // Rows within a parent's choice: the column holding the parent's id.
    QString parentColumn;

    // The active rows of a catalogue of the current company.
    static ChoiceSource companyCatalogue(const QString& table) {
        ChoiceSource s;
        s.table = table;
        return s;
    }
    // The active rows of a catalogue of every company.
    static ChoiceSource anyCompanyCatalogue(const QString& table) {
        ChoiceSource s = companyCatalogue(table);
        s.companyColumn.clear();
        return s;
    }

    bool valid() const { return !table.isEmpty(); }

    // The rows to offer, with the held id's row whatever it is. A source
    // within a parent offers nothing while no parent is chosen (but the
    // held row). Throws the database layer's error.
    KeyedRows read(const QString& company, const QString& parentId = QString(),
                   const QString& heldId = QString()) const;
};

}  // namespace framework
