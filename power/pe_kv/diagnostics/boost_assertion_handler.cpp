// The handler that the Boost headers call when an assertion fails inside the
// library (BOOST_ENABLE_ASSERT_HANDLER is defined for every target that
// includes them). It is hidden like the rest of the library: inside the
// plug-in it takes precedence over the host's own handler, and it never
// replaces the host's for anybody else.
#include <boost/assert.hpp>

#include "host/msg_internal_error.h"
#include "power/pe_kv/diagnostics/pe_kv_module_tag.h"

namespace boost {

// The module tag stands in for the function name that Boost passes: the
// report names the module, and the header's file and line say where.
void assertion_failed(char const* expr, char const* /*function*/, char const* file, long line)
{
    MSG_INTERNAL_ERROR::report(expr, PE_KV_MODULE, file, static_cast<int>(line));
}

void assertion_failed_msg(char const* expr, char const* /*msg*/, char const* /*function*/,
                          char const* file, long line)
{
    MSG_INTERNAL_ERROR::report(expr, PE_KV_MODULE, file, static_cast<int>(line));
}

} // namespace boost
