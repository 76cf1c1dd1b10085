#pragma once

#include <cstdint>
#include <string>

#include "host/host_export.h"

// Kinds of micro-nodes in the netlist graph. The engine's enumeration has
// thousands of kinds; the stand-in names only the block top levels that the
// power elements test for, and handles every other kind by number: any 32-bit
// value is a valid kind.
enum GRX_MICRO_TNODES_ENUM : std::int32_t
{
    GRX_MICRO_TNODES_Z1545A = 8292,
    GRX_MICRO_TNODES_Z1565A = 8809,
    GRX_MICRO_TNODES_Z8889A = 15723,
    GRX_MICRO_TNODES_Z8889B = 24622,
};

// The kind as the engine prints it: the enumerator's name for a named kind
// ("GRX_MICRO_TNODES_Z1545A"), "GRX_MICRO_TNODES_ENUM(<decimal>)" otherwise.
HOST_API std::string grx_micro_tnodes_enum_str(GRX_MICRO_TNODES_ENUM kind);
