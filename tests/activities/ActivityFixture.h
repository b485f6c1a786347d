#pragma once
// What the activity suites share: topics, situations and responsible persons
// of the session's company (and one of another company), activities written
// as the record screen writes them, and the record screen found while it is
// shown modally.

#include <QApplication>
#include <QDate>
#include <QTextDocument>
#include <QtTest>

#include "activities/ActivityRecordScreen.h"
#include "framework/RecordDialog.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/richtext/RichText.h"
#include "support/ScreenDriver.h"
#include "support/TestSupport.h"

namespace activitytest {

// Topics: two active, one inactive, one of another company.
constexpr int kTopicDev = 901, kTopicCourse = 902, kTopicOff = 903, kTopicOther = 904;
// Situations.
constexpr int kOngoing = 911, kDone = 912, kStatusOff = 913;
// Responsible persons: three active, one deleted by marking, one inactive.
constexpr int kAna = 921, kBruno = 922, kCarla = 923, kGone = 924, kIdle = 925;

inline void addCatalogue(const QString& table, int id, const QString& description, const QString& active,
                         int company = 1) {
    testing::exec(
        QStringLiteral(
            "INSERT INTO %1 (ID, DESCRICAO, ATIVO, ID_EMPRESA, USUARIO) VALUES (?, ?, ?, ?, 'TESTE')")
            .arg(table),
        {id, description, active, company});
}

inline void addCatalogues() {
    const QString topic = QStringLiteral("ATIVIDADE_TOPICO");
    addCatalogue(topic, kTopicDev, QStringLiteral("DESENVOLVIMENTO SETORIAL"), QStringLiteral("S"));
    addCatalogue(topic, kTopicCourse, QStringLiteral("CAPACITAÇÃO"), QStringLiteral("S"));
    addCatalogue(topic, kTopicOff, QStringLiteral("ANTIGA"), QStringLiteral("N"));
    addCatalogue(topic, kTopicOther, QStringLiteral("DE OUTRA EMPRESA"), QStringLiteral("S"), 2);
    const QString status = QStringLiteral("ATIVIDADE_STATUS");
    addCatalogue(status, kOngoing, QStringLiteral("EM ANDAMENTO"), QStringLiteral("S"));
    addCatalogue(status, kDone, QStringLiteral("CONCLUÍDA"), QStringLiteral("S"));
    addCatalogue(status, kStatusOff, QStringLiteral("SUSPENSA"), QStringLiteral("N"));
    const QString person = QStringLiteral("ATIVIDADE_RESPONSAVEL");
    addCatalogue(person, kAna, QStringLiteral("ANA SOUZA"), QStringLiteral("S"));
    addCatalogue(person, kBruno, QStringLiteral("BRUNO LIMA"), QStringLiteral("S"));
    addCatalogue(person, kCarla, QStringLiteral("CARLA DIAS"), QStringLiteral("S"));
    addCatalogue(person, kGone, QStringLiteral("DÉBORA SAIU"), QStringLiteral("S"));
    testing::exec(QStringLiteral("UPDATE ATIVIDADE_RESPONSAVEL SET DELETADO = 'S' WHERE ID = ?"), {kGone});
    addCatalogue(person, kIdle, QStringLiteral("EDU PARADO"), QStringLiteral("N"));
}

// The stored (RTF) form of a plain text.
inline QString stored(const QString& text) {
    return testing::storedText(text);
}

struct ActivityRow {
    int id = 0;
    int company = 1;
    int topic = kTopicDev;
    int status = kOngoing;
    QString subject = QStringLiteral("TEMA");
    QString execution = QStringLiteral("Mensal");
    QString observation{};  // plain; stored as RTF
    QString result{};
    int manager = kAna;
    int responsible1 = 0;  // 0: NULL
    int responsible2 = 0;
    QVariant start{};  // a QDate, or NULL
    QVariant planned{};
    QVariant end{};
    QString deleted = QStringLiteral("N");
};

inline int addActivity(const ActivityRow& a) {
    const auto id = [](int v) { return v ? QVariant(v) : QVariant(); };
    testing::exec(
        QStringLiteral(
            "INSERT INTO ATIVIDADE (ID, ID_EMPRESA, ID_TOPICO, ID_STATUS, ASSUNTO, PRAZO, OBSERVACAO, "
            "RESULTADO, ID_RESPONSAVEL1, ID_RESPONSAVEL2, ID_RESPONSAVEL3, DATA_INICIO, "
            "DATA_PREVISAO, DATA_CONCLUSAO, DELETADO, USUARIO) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'TESTE')"),
        {a.id, a.company, id(a.topic), id(a.status), a.subject, a.execution, stored(a.observation),
         stored(a.result), id(a.manager), id(a.responsible1), id(a.responsible2), a.start, a.planned, a.end,
         a.deleted});
    return a.id;
}

// Runs `work` in the activity record opened by `open` (a click on "Novo",
// a double click on a row), while it is shown; false when none opened.
inline bool inRecordScreen(platform::dialogs::Recorder& rec, const std::function<void()>& open,
                           const std::function<void(activities::ActivityRecordScreen*)>& work) {
    return testing::inRecordDialog<activities::ActivityRecordScreen>(rec, open, work);
}

}  // namespace activitytest
