#include "reference_host/cli/reference_host_cli.h"

#if defined(PE_KV_HOST_JEMALLOC)
// jemalloc takes its options from here. The pipeline allocates a chunk on one
// thread and frees it on another, so an arena for each thread, jemalloc's
// default, keeps what each thread freed separate from the others: a run of 10^6
// elements on 15 threads held 200 MiB that way, and 100 MiB with two arenas,
// as fast within the noise of a shared machine (docs/performance.md).
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "narenas:2";
}
#endif

int main(int argc, char** argv)
{
    return pe_kv_host::run_reference_host(argc, argv);
}
