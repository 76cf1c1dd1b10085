#pragma once

namespace pe_kv_host {

// The pe-kv-host program: reads the options and the design, runs the flow
// and writes the report. Returns an EXIT_STATUS.
int run_reference_host(int argc, char** argv);

} // namespace pe_kv_host
