/*
 * Refills the four filter lists of the work plan's query screens from one look-up and keeps the
 * caller's held ids in step with what each list selects. The entity list is filled and settled
 * first, because the area query depends on the entity it ends up holding. The other three lists
 * are filled after the look-up ends, in a loop that pairs each list with its held id and its rows
 * by index.
 */
#include "workplan/WorkPlanFilterLists.h"

#include "core/DataAccess.h"
#include "framework/KeyedComboBox.h"

namespace workplan {

using framework::KeyedComboBox;
using framework::KeyedRows;

void refillFilterLists(const FilterLists& lists, FilterIds& held) {
    KeyedRows entities, areas, people, statuses;
    {
        core::Lookup look;
        entities = KeyedComboBox::rowsOf(QStringLiteral(
            "SELECT ID, DESCRICAO FROM TIPO_TRABALHO WHERE ATIVO = 'S' ORDER BY DESCRICAO COLLATE UNICODE"));
        // The entity is settled first: the areas follow it.
        lists.entity->fill(entities);
        lists.entity->setHeldId(held.entity);
        held.entity = lists.entity->heldId();
        // With no held entity, the areas of every entity are offered. A held entity narrows them
        // and is passed as toInt().
        if (held.entity.isEmpty())
            areas =
                KeyedComboBox::rowsOf(QStringLiteral("SELECT ID, DESCRICAO FROM SUB_ITEM_TRABALHO WHERE "
                                                     "ATIVO = 'S' ORDER BY DESCRICAO COLLATE UNICODE"));
        else
            areas = KeyedComboBox::rowsOf(
                QStringLiteral("SELECT ID, DESCRICAO FROM SUB_ITEM_TRABALHO WHERE ATIVO = 'S' "
                               "AND ID_TIPO_TRABALHO = ? ORDER BY DESCRICAO COLLATE UNICODE"),
                {held.entity.toInt()});
        people = KeyedComboBox::rowsOf(QStringLiteral(
            "SELECT ID, DESCRICAO FROM RESPONSAVEL WHERE ATIVO = 'S' ORDER BY DESCRICAO COLLATE UNICODE"));
        statuses = KeyedComboBox::rowsOf(
            QStringLiteral("SELECT ID, DESCRICAO FROM STATUS_TRABALHO ORDER BY DESCRICAO COLLATE UNICODE"));
    }
    const std::pair<KeyedComboBox*, QString*> filled[] = {
        {lists.area, &held.area}, {lists.responsible, &held.responsible}, {lists.status, &held.status}};
    const KeyedRows* rows[] = {&areas, &people, &statuses};
    // As for the entity: select the held id, then hold what the list reports, so an id no longer
    // offered becomes empty.
    for (int i = 0; i < 3; ++i) {
        filled[i].first->fill(*rows[i]);
        filled[i].first->setHeldId(*filled[i].second);
        *filled[i].second = filled[i].first->heldId();
    }
}

}  // namespace workplan
