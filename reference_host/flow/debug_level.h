#pragma once

namespace pe_kv_host {

// Shows the engine's debug messages of `level` and below on standard error
// as the elements make them; 0 shows none. One level for the whole process,
// on every thread: only the flow talks to the host.
void show_debug_messages(int level) noexcept;

} // namespace pe_kv_host
