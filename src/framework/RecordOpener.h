#pragma once
// What a record screen offers to the screens that hand a record over to it
// (a list's double click): open the record of a code, asking first when the
// screen holds unsaved edits.

#include <QString>

namespace framework {

class RecordOpener {
public:
    virtual ~RecordOpener() = default;
    // False when the user kept the edits in hand, or the code has no record.
    virtual bool openRecord(const QString& code) = 0;
};

// The record screen a widget is, if it is one.
inline RecordOpener* recordOpenerOf(QObject* screen) {
    return dynamic_cast<RecordOpener*>(screen);
}

}  // namespace framework
