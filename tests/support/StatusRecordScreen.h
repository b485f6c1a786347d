/*
 * A minimal record screen over STATUS_TRABALHO for testing RecordCycleScreen. The constructor
 * builds a code field and a name field and hands them to the base class. The base class then calls
 * the overridden hooks to read, check, number, insert, update, delete and clear a record. Each
 * hook works on that one table through core's query and statement functions, passing the code as
 * an integer, and keeps the name field in step with the row.
 */
#pragma once
// A small record screen for the framework's tests, on the work-plan statuses.

#include <QGridLayout>
#include <QLineEdit>

#include "core/DataAccess.h"
#include "framework/RecordCycle.h"

namespace testing {

// A record screen in the manner of the record screens: one field, loaded when
// the code field is left, every column written, staying on the saved record.
class StatusRecordScreen : public framework::RecordCycleScreen {
public:
    explicit StatusRecordScreen(framework::Session& session)
        : framework::RecordCycleScreen(session, QStringLiteral("frmRegistroTeste"), QStringLiteral("TESTE")) {
        auto* grid = new QGridLayout(body());
        auto* code = new QLineEdit(body());
        code->setObjectName(QStringLiteral("codigo"));
        name = new QLineEdit(body());
        name->setObjectName(QStringLiteral("nome"));
        grid->addWidget(code, 0, 0);
        grid->addWidget(name, 1, 0);
        // The code field comes first, and a record is loaded when that field loses focus.
        setCycleFields(code, name, LoadTrigger::CodeLeft);
        setStayOnSavedRecord(true);
        // Only typed edits mark the record as edited: textEdited is not emitted by setText, so
        // filling the field in readRecord leaves it unmarked.
        connect(name, &QLineEdit::textEdited, this, &StatusRecordScreen::markEdited);
    }
    QLineEdit* name = nullptr;

protected:
    // A non-numeric code becomes 0 through toInt; no matching row for the session's company gives
    // false, and the name field is left as it was.
    bool readRecord(const QString& code) override {
        core::OpenQuery(
            core::Query1,
            QStringLiteral("SELECT DESCRICAO FROM STATUS_TRABALHO WHERE ID = ? AND ID_EMPRESA = ?"),
            {code.toInt(), companyCode().toInt()});
        if (core::AtEnd(core::Query1)) return false;
        name->setText(core::FieldText(core::Query1, QStringLiteral("DESCRICAO")));
        return true;
    }
    bool recordExists(const QString& code) override {
        core::OpenQuery(core::Query1,
                        QStringLiteral("SELECT ID FROM STATUS_TRABALHO WHERE ID = ? AND ID_EMPRESA = ?"),
                        {code.toInt(), companyCode().toInt()});
        return !core::AtEnd(core::Query1);
    }
    QString drawCode() override {
        // The new code comes from NextFreeCode, given the sequence name and the table.
        return core::NextFreeCode(QStringLiteral("S_STATUS_TRABALHO"), QStringLiteral("STATUS_TRABALHO"));
    }
    // USUARIO is set to the login name both here and on update.
    void insertRecord(const QString& code) override {
        core::ExecStatement(
            QStringLiteral(
                "INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ID_EMPRESA, USUARIO) VALUES (?, ?, ?, ?)"),
            {code.toInt(), name->text(), companyCode().toInt(), loginName()});
    }
    void updateRecord(const QString& code) override {
        core::ExecStatement(
            QStringLiteral("UPDATE STATUS_TRABALHO SET DESCRICAO = ?, USUARIO = ? WHERE ID = ?"),
            {name->text(), loginName(), code.toInt()});
    }
    void deleteRecord(const QString& code) override {
        core::ExecStatement(QStringLiteral("DELETE FROM STATUS_TRABALHO WHERE ID = ?"), {code.toInt()});
    }
    void clearFields() override { name->clear(); }
};

}  // namespace testing
