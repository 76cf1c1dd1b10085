/*
 * Forwards the given level unchanged to MSG_DEBUG_LOG, keeping no copy here.
 */
#include "reference_host/flow/debug_level.h"

#include "host/msg_debug_log.h"

namespace pe_kv_host {

void show_debug_messages(int level) noexcept
{
    MSG_DEBUG_LOG::set_level(level);
}

} // namespace pe_kv_host
