#pragma once
// The four catalogues of the work plan: entities/institutions, areas/
// departments, statuses and responsible persons. The areas screen holds the
// entity its areas belong to.

#include <QList>

#include "framework/CatalogueScreen.h"
#include "framework/KeyedComboBox.h"

class QToolButton;

namespace workplan {

// The descriptions, in menu order: entities, areas, statuses, responsible persons.
QList<framework::CatalogueSpec> catalogueSpecs();
// The registry entries of the four catalogues, with their factories.
QList<framework::ScreenEntry> catalogueEntries();

// Areas/departments: the areas of one entity, chosen in the list above the
// code. The chosen entity stays held for the rest of the program run (across
// Cancel and across closing and reopening the screen).
class AreaScreen : public framework::CatalogueScreen {
    Q_OBJECT
public:
    AreaScreen(framework::Session& session, const framework::CatalogueSpec& spec, QWidget* parent = nullptr);

    framework::KeyedComboBox* entityList() const { return entity_; }
    // The entity held by the areas screen in this program run ("" none),
    // kept in the session's held state.
    QString heldEntity() const;
    void setHeldEntity(const QString& id);
    static void setHeldEntity(framework::Session& session, const QString& id);

protected:
    std::optional<std::pair<QString, QVariant>> scope() const override;
    bool listFillable() const override;
    void beforeList() override;
    bool canSave() override;
    void afterLoad(bool existing) override;

private:
    void fillEntities();
    void entityChosen();

    framework::KeyedComboBox* entity_ = nullptr;
    QToolButton* refresh_ = nullptr;
};

}  // namespace workplan
