#pragma once
// Writing the installation's settings, the rows of TAB_PARAMETROS (one row
// per key, the key in upper case). Readers use core::ReadParameter, which
// gives protected values back usable.
//
// The SMTP account's password is never kept readable in the table: it is
// stored protected under the installation's key file (the "SB1:" form of
// platform/secrets); a plain value left by earlier installations is still
// read, and is stored protected by the next save.

#include <QString>
#include <optional>

namespace framework {

// Whether a key's value is stored protected.
bool IsProtectedParameter(const QString& key);

// The form in which a key's value goes into the table: protected for the
// keys that are, the value itself for the others. nullopt, with the reason in
// why, when the key file cannot be read (the value must then not be stored).
std::optional<QString> StoredParameterValue(const QString& key, const QString& value, QString* why = nullptr);

// Stores one key in a change of its own: updates the row of the key, or
// creates it (ID the next free value of GEN_TAB_PARAMETROS_ID, DESCRICAO the
// key itself). The key is compared trimmed and in upper case; key and value
// are bound, so the trace log receives the statements without them. value is
// written as given (see StoredParameterValue). Throws platform::db::Error;
// the change is then rolled back.
void StoreParameter(const QString& key, const QString& value);

}  // namespace framework
