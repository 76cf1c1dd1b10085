#pragma once

#include <map>
#include <string>

#include "host/kmb_hash_lite.h"

// The two maps of the power report's per-element export (get_vexo_info): the
// report info map of text entries, ordered by key as the report lists them,
// and the value map of numeric entries.
using PE_VEXO_INFO_MAP = std::map<std::string, std::string>;
using PE_VEXO_VALUE_MAP = KMB_HASH_LITE<std::string, float>;
