#pragma once
#include "platform/version/VersionRecord.h"

namespace core {
// The version record embedded in every program that links the core services.
const platform::version::VersionRecord& programVersionRecord();
}  // namespace core
