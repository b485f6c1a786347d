#pragma once
// The system's own words for an errno value (strerror, in the workstation's
// language), as the updater's trace lines and messages give a failure.

#include <QString>
#include <cstring>

namespace updater {

inline QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace updater
