// The host's handler for failed Boost assertions in its own code and in the
// programs built on it. Exported, unlike a plug-in's own handler, so that a
// program that includes the host's Boost-based headers links without one of
// its own.
#include "host/host_boost_assert.h"

#include "host/msg_internal_error.h"

namespace boost {

void assertion_failed(char const* expr, char const* /*function*/, char const* file, long line)
{
    MSG_INTERNAL_ERROR::report(expr, "HOST", file, static_cast<int>(line));
}

void assertion_failed_msg(char const* expr, char const* /*msg*/, char const* /*function*/,
                          char const* file, long line)
{
    MSG_INTERNAL_ERROR::report(expr, "HOST", file, static_cast<int>(line));
}

} // namespace boost
