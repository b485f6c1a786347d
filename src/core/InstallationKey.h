#pragma once
// Protected settings (passwords in QUENTARO.INI and in the parameter table)
// opened with the installation's key file in the program folder.

#include <QString>
#include <optional>

namespace core {

// The usable form of a stored setting: a plain value as it is, a protected one
// opened with the key file. nullopt when a protected value cannot be opened;
// when the key file itself cannot be read, the trace log names the file and
// the reason (never the key).
std::optional<QString> RevealSecret(const QString& stored);

// The protected form of a setting, under the key file; nullopt, with the
// reason in why (never the key), when the key file cannot be read.
std::optional<QString> ProtectSecret(const QString& plain, QString* why = nullptr);

}  // namespace core
