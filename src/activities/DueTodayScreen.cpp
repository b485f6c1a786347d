#include "activities/DueTodayScreen.h"

#include <QDialog>
#include <QPushButton>
#include <QTableView>

#include "activities/ActivityData.h"
#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "framework/Session.h"
#include "framework/TextListModel.h"
#include "platform/db/FbDatabase.h"

namespace activities {

DueTodayScreen::DueTodayScreen(framework::Session& session, QWidget* parent)
    : framework::ListScreen(session, QStringLiteral("frmAtividadesVencDia"),
                            QStringLiteral("LISTA DE ATIVIDADES VENCENDO"),
                            QStringLiteral("OPLEM / DURVENT\nLISTA DE ATIVIDADES VENCENDO"), parent) {
    filterArea()->hide();
    model_ = activityListModel(this);
    list()->setObjectName(QStringLiteral("lvAtividades"));
    setListModel(model_, activityColumnWidths());
    setStriped(true);
    // The e-mail of the day's activities is not offered.
    email_ = addButton(QStringLiteral("btEnviarEmail"), QStringLiteral("Enviar E-mail"));
    email_->setEnabled(false);
    addBackButton(QStringLiteral("btVoltar"));
}

framework::ListDialog* DueTodayScreen::dialog(framework::Session& session, QWidget* parent) {
    return new framework::ListDialog(new DueTodayScreen(session), parent);
}

void DueTodayScreen::firstShow() {
    ActivityFilter f;
    f.company = framework::values(session()).cod_empresa;
    f.plannedOn = core::now().date();
    QList<Activity> due;
    try {
        due = readActivities(f);
    } catch (const platform::db::Error& e) {
        core::ReportError(this, objectName(), core::LastStatement(), e.message());
    }
    showActivities(model_, due);
    if (due.isEmpty()) {
        // Nothing due: the window closes before the user can act on it
        // (once its modal loop runs).
        if (auto* d = qobject_cast<QDialog*>(window()); d && static_cast<QWidget*>(d) != this)
            QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
    }
}

}  // namespace activities
