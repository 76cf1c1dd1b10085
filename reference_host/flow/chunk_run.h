#pragma once

#include <optional>
#include <vector>

#include "reference_host/design/design.h"
#include "reference_host/flow/block_result.h"

namespace pe_kv_host {

class EARLIEST_STOP;

// Runs `chunk`, whole blocks of a design whose elements are numbered from
// `first_id` on, as the whole design's run would run them. The blocks of a
// design share nothing, so a chunk run on its own calls each element exactly
// as the whole design's run would; only when differs, as chunks run at once.
// Without `keep_going`, a chunk stops at its first internal error and hands
// it to `stop`, which keeps the earliest in the engine's order, and asks
// `stop` before each operation whether it could still meet an earlier one.
// The records of the chunk's blocks, in order, or none when the run was cut
// short.
std::optional<std::vector<BLOCK_RESULT>> run_chunk(const DESIGN& chunk, int first_id,
                                                   bool keep_going, EARLIEST_STOP& stop);

} // namespace pe_kv_host
