/*
 * Creates the unnamed file and the output over it together on the first request, so a spool never
 * asked for copies nothing.
 */
#include "reference_host/report/report_spool.h"

namespace pe_kv_host {

REPORT_OUTPUT& REPORT_SPOOL::output()
{
    if (!m_output) {
        m_file = open_unnamed_file("the report");
        m_output = std::make_unique<REPORT_OUTPUT>(m_file.get(), cannot_set_aside("the report"));
    }
    return *m_output;
}

void REPORT_SPOOL::copy_to(REPORT_OUTPUT& output)
{
    if (m_output) {
        m_output->copy_to(output, 0, m_output->size());
    }
}

} // namespace pe_kv_host
