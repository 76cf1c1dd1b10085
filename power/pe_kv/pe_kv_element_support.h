// What the three element classes share: the roles of a kind in a class's
// kind table, the codes and constants of the power model, and the messages of
// an unhandled kind. Internal to the library. Nothing here checks on a class's
// behalf: every check, and every report's text, stands in the class's own
// file, so that a report names the line where its condition is written.
#pragma once

#include <cstdint>

#include "host/grx_micro_tnodes_enum.h"

class PE_BASE;

// What a class's kind table says of an element's own kind.
enum class PE_KV_KIND_ROLE
{
    UNHANDLED,
    TOP_LEVEL,
    // A sub-block with a port attribute map to read toggle rates from.
    SUB_BLOCK,
    // A sub-block that the power model classifies but whose toggle rates are
    // not annotated from a port map.
    SUB_BLOCK_WITHOUT_PORT_MAP,
};

// Classification codes of the engine's power model.
constexpr int PE_KV_TOP_LEVEL_CATEGORY = 7;
constexpr int PE_KV_TOP_LEVEL_MODEL_GROUP = 15;

// The first kind of the path from a sub-block's node to its port attribute
// map; the element's own kind is the second.
constexpr GRX_MICRO_TNODES_ENUM PE_KV_PORT_ATTR_MAP_KIND = GRX_MICRO_TNODES_ENUM(8741);

// A port toggles twice per clock cycle.
constexpr float PE_KV_FREQUENCY_TO_TOGGLE_RATE_FACTOR = 2.0F;

// Dynamic power follows the square of the supply voltage.
constexpr double PE_KV_VID_MAX_SCALING_EXPONENT = 2.0;

// Whether dynamic power on `rail` is scaled to the maximum VID voltage.
constexpr bool pe_kv_is_vid_max_scaled_rail(GRX_MICRO_TNODES_ENUM rail)
{
    switch (static_cast<std::int32_t>(rail)) {
    case 3030:
    case 3036:
    case 3037:
    case 6014:
    case 8263:
    case 8264:
    case 8465:
        return true;
    default:
        return false;
    }
}

// Emits the level-2 debug message `format` (a printf format with one %s)
// with `element`'s kind text, and releases the text before it returns.
void pe_kv_debug_kind(const PE_BASE& element, const char* format);

// Reports `format` (a printf format with one %s) filled in with `element`'s
// kind text, from `file` and `line`: those of the format in the class's source,
// as PE_KV_FAIL_KIND passes them. Does not return.
[[noreturn]] void pe_kv_fail_kind(const PE_BASE& element, const char* format, const char* file,
                                  int line);

#define PE_KV_FAIL_KIND(element, format) pe_kv_fail_kind(element, format, __FILE__, __LINE__)
