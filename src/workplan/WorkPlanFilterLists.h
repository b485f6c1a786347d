#pragma once
// The four filter lists of the work plan's query and report screens:
// entities (active, of any company), areas (active; of the entity held when
// one is, else of every entity), responsible persons (active) and statuses
// (all), each by description. A refill selects the id held for each list and
// then holds the id read back from the selection, so an id no longer offered
// becomes no filter.

#include <QString>

namespace framework {
class KeyedComboBox;
}

namespace workplan {

struct FilterLists {
    framework::KeyedComboBox* entity = nullptr;
    framework::KeyedComboBox* area = nullptr;
    framework::KeyedComboBox* responsible = nullptr;
    framework::KeyedComboBox* status = nullptr;
};

struct FilterIds {
    QString entity;
    QString area;
    QString responsible;
    QString status;
};

// Refills the lists in one look-up and updates the held ids. Throws the
// database layer's error (the lists then keep what they had).
void refillFilterLists(const FilterLists& lists, FilterIds& held);

}  // namespace workplan
