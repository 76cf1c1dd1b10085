#pragma once

// Tags that keep the engine's two kinds of heat-source names apart in the
// type of PE_SHARED_STRING: a global heat source names a thermal region of the
// device, a local one a spot inside the block.
struct PE_GLOBAL_HEAT_SOURCE_TYPE
{};

struct PE_LOCAL_HEAT_SOURCE_TYPE
{};
