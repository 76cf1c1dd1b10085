/*
 * Writes the header row of the CSV report once and leaves the rows to CSV_ROWS. The header goes to
 * the report's own output, while rows go to the text of a chunk, so writing blocks changes nothing
 * in the report object.
 */
#include "reference_host/report/csv_report.h"

namespace pe_kv_host {

namespace {

constexpr std::string_view COLUMNS = "id,block,instance_path,class,role,kind,kind_text,status,"
                                     "rail,state,before,after,factor,unit,design_place,"
                                     "design_inputs,reason,nominal_voltage,vid_max_voltage";

} // namespace

CSV_REPORT::CSV_REPORT(REPORT_OUTPUT& output, const REPORT_OPTIONS&, const DESIGN_UNITS& units)
    : m_output(output), m_power_unit(unit_name(units.power()))
{}

void CSV_REPORT::begin()
{
    if (!m_begun) {
        m_begun = true;
        m_output.write(COLUMNS);
        m_output.write("\r\n");
    }
}

void CSV_REPORT::write_blocks(const BLOCK_LIST& blocks, CHUNK_TEXT& text) const
{
    CSV_ROWS rows(text.output(), m_power_unit);
    for (const BLOCK_RESULT* block : blocks) {
        rows.block(*block);
    }
    text.end_piece(CHUNK_TEXT::SHOWS::TEXT);
}

void CSV_REPORT::finish(const REPORT_MODEL&, REPORT_BODY&)
{
    // Does nothing after an earlier begin(); otherwise even a report without rows gets its header.
    begin();
}

} // namespace pe_kv_host
