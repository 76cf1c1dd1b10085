#include "reference_host/cli/reference_host_cli.h"

int main(int argc, char** argv)
{
    return pe_kv_host::run_reference_host(argc, argv);
}
