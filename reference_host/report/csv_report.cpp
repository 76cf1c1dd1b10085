#include "reference_host/report/csv_report.h"

namespace pe_kv_host {

namespace {

constexpr std::string_view COLUMNS = "id,block,instance_path,class,role,kind,kind_text,status,"
                                     "rail,state,before,after,factor,unit,design_place,"
                                     "design_inputs";

} // namespace

CSV_REPORT::CSV_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS&, const DESIGN_UNITS& units)
    : m_output(output), m_power_unit(unit_name(units.power())), m_rows(output, m_power_unit)
{}

void CSV_REPORT::begin()
{
    if (!m_begun) {
        m_begun = true;
        m_output.write(COLUMNS);
        m_output.write("\r\n");
    }
}

void CSV_REPORT::block(const BLOCK_RECORD& block)
{
    begin();
    m_rows.block(block);
}

std::unique_ptr<BLOCK_LAYOUT> CSV_REPORT::layout_apart(REPORT_OUTPUT& output) const
{
    return std::make_unique<CSV_ROWS>(output, m_power_unit);
}

void CSV_REPORT::laid_out(std::string_view text)
{
    begin();
    m_output.write(text);
}

void CSV_REPORT::finish(const REPORT_MODEL&)
{
    begin();
}

} // namespace pe_kv_host
