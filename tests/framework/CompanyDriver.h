#pragma once
// Driving the company screen by keys: the field that has the focus, Tab,
// typing over a field, and walking the tab order typing values on the way
// (the screen's own redirections of the focus are followed as they come).

#include <QApplication>
#include <QList>
#include <QSet>
#include <QString>
#include <QtTest>
#include <utility>

#include "support/ScreenDriver.h"

namespace testing::companies {

inline const QString kValidCnpj = QStringLiteral("11222333000181");
inline const QString kValidCpf = QStringLiteral("52998224725");

inline QWidget* focused() {
    return QApplication::focusWidget();
}

inline QString focusName() {
    return focused() ? focused()->objectName() : QStringLiteral("(nenhum)");
}

inline void tab() {
    testing::pressKey(Qt::Key_Tab);
}

// Replaces the text of the focused field by typing.
inline void type(const QString& text) {
    testing::typeInto(focused(), text);
}

using Values = QList<std::pair<QString, QString>>;

// Tabs from the focused field on, typing a value into each field named in
// `values` that it passes, until `stop` has the focus.
inline bool walkTo(const QString& stop, const Values& values = {}) {
    QSet<QString> typed;
    for (int i = 0; i < 60; ++i) {
        QWidget* w = focused();
        if (!w) return false;
        const QString name = w->objectName();
        for (const auto& [field, value] : values) {
            if (field == name && !typed.contains(name)) {
                typed.insert(name);
                type(value);
            }
        }
        if (name == stop) return true;
        tab();
    }
    return false;
}

// The values of a complete new company.
inline Values company(const QString& razao, const QString& sigla = QStringLiteral("alf")) {
    return {{QStringLiteral("razao_social"), razao},
            {QStringLiteral("sigla"), sigla},
            {QStringLiteral("cnpj"), kValidCnpj},
            {QStringLiteral("cep"), QStringLiteral("90010000")},
            {QStringLiteral("endereco"), QStringLiteral("rua da praia 10")},
            {QStringLiteral("cidade"), QStringLiteral("porto alegre")},
            {QStringLiteral("ddd_fone1"), QStringLiteral("51")},
            {QStringLiteral("telefone1"), QStringLiteral("3222-1000")},
            {QStringLiteral("email"), QStringLiteral("Contato@Alfa.COM.br")},
            {QStringLiteral("nome_responsavel"), QStringLiteral("joao da silva")},
            {QStringLiteral("cpf_responsavel"), kValidCpf},
            {QStringLiteral("telefone_responsavel"), QStringLiteral("99999-0000")}};
}

// Fills a new company from the focused field on and leaves the director's telephone, which saves.
inline bool fillAndLeave(const Values& values) {
    if (!walkTo(QStringLiteral("telefone_responsavel"), values)) return false;
    tab();
    return true;
}

}  // namespace testing::companies
