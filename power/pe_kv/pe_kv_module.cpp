// The library's registration with the host's memory tracking. It is the first
// of the library's static objects to be built at load and so the last to be
// destroyed at unload: the priority puts it ahead of every object of default
// priority in the library (the Boost exception objects and the constant
// strings of the element sources), whatever the order of linking.
#include "host/mem_initializer.h"
#include "power/pe_kv/diagnostics/pe_kv_module_tag.h"

namespace {

// 101 is the first priority that the toolchain leaves to programs.
const MEM_INITIALIZER PE_KV_MEM_INITIALIZER __attribute__((init_priority(101))) (PE_KV_MODULE);

} // namespace
