#pragma once
// The entity-area relation (`TfrmRelEmpresaEntidade`, report "PTB0001"): the
// distinct pairs of entity and first area that the company's work-plan items
// use, by entity and then area description.

#include <QList>
#include <QVariantMap>

#include "framework/ReportScreen.h"

namespace workplan {

// The pairs: ID_TIPO, ENTIDADE, ID_SUBITEM, AREA. Throws the database layer's error.
QList<QVariantMap> entityAreaRows(const QString& company);

// The layout of report "PTB0001", without records.
platform::report::Report entityAreaLayout();

class EntityAreaReportScreen : public framework::ReportScreen {
    Q_OBJECT
public:
    explicit EntityAreaReportScreen(framework::Session& session, QWidget* parent = nullptr);
    const QList<QVariantMap>& printedRows() const { return rows_; }

protected:
    void print() override;

private:
    QList<QVariantMap> rows_;
};

}  // namespace workplan
