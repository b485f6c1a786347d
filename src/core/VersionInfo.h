#pragma once
#include "version/VersionRecord.h"

namespace core {
// The version record embedded in every program that links the core services.
const verrec::VersionRecord& programVersionRecord();
}  // namespace core
