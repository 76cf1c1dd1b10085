/*
 * Writes a comparison as one flat CSV table in which sums and element powers share the same
 * sixteen columns. write_compare_csv sends the heading, then the total, the four lists of sums and
 * the elements through one ROW, which fills a line strictly from left to right. A column that does
 * not apply is left empty but keeps its comma, so the fields stay under their headings.
 */
#include "reference_host/compare/compare_csv.h"

#include <string>

#include "reference_host/report/csv_rows.h"

namespace pe_kv_host {

namespace {

// The column order is repeated by hand in ROW::total and ROW::power; a column added here needs a
// field at the same place in both.
constexpr const char* HEADING =
    "section,name,block,instance_path,kind,rail,differs,old_state,new_state,old_before,"
    "new_before,old_after,new_after,change,power_unit,detail\r\n";

// Holds a reference to the output and a pointer to the unit's name, owning neither, so both must
// outlive it.
class ROW
{
public:
    ROW(REPORT_OUTPUT& output, const char* unit) : m_output(output), m_unit(unit) {}

    // Six texts, the flag, two empty states, five numbers, then the unit and an empty detail make
    // the sixteen fields.
    void total(const char* section, const TOTAL_CHANGE& total)
    {
        texts({section, total.m_name.text(), "", "", "", ""});
        flag(total.m_differs);
        texts({"", ""});
        numbers({total.m_old_before, total.m_new_before, total.m_old_after, total.m_new_after,
                 total.change()});
        end("");
    }

    // A null `power` stands for an element without power entries: the row then says it differs and
    // leaves rail, states and numbers empty.
    void power(const ELEMENT_CHANGE& change, const POWER_CHANGE* power, const std::string& detail)
    {
        texts({change_kind_name(change.m_kind), "", change.m_block, change.m_instance_path,
               std::to_string(change.m_element_kind),
               power ? std::to_string(power->m_rail) : std::string()});
        flag(power ? power->m_differs : true);
        // A named empty optional lets the references below bind to either choice without copying a
        // COMPARED_POWER.
        const std::optional<COMPARED_POWER> none;
        const std::optional<COMPARED_POWER>& old_power = power ? power->m_old : none;
        const std::optional<COMPARED_POWER>& new_power = power ? power->m_new : none;
        texts({old_power ? old_power->m_state : "", new_power ? new_power->m_state : ""});
        optional_number(old_power ? std::optional<double>(old_power->m_before) : std::nullopt);
        optional_number(new_power ? std::optional<double>(new_power->m_before) : std::nullopt);
        optional_number(old_power ? old_power->m_after : std::nullopt);
        optional_number(new_power ? new_power->m_after : std::nullopt);
        // A change needs an after on both sides. With one missing the field stays empty rather
        // than showing a zero, and the comma below is written either way.
        if (old_power && new_power && old_power->m_after && new_power->m_after) {
            write_csv_number(m_output, *new_power->m_after - *old_power->m_after);
        }
        m_output.put(',');
        end(detail);
    }

private:
    void texts(std::initializer_list<std::string> fields)
    {
        for (const std::string& field : fields) {
            write_csv_text(m_output, field);
            m_output.put(',');
        }
    }
    void flag(bool differs) { m_output.write(differs ? "true," : "false,"); }
    void numbers(std::initializer_list<double> values)
    {
        for (const double value : values) {
            write_csv_number(m_output, value);
            m_output.put(',');
        }
    }
    void optional_number(const std::optional<double>& value)
    {
        if (value) {
            write_csv_number(m_output, *value);
        }
        m_output.put(',');
    }
    // Closes the row: the last field takes no comma after it, unlike those written by the other
    // helpers.
    void end(const std::string& detail)
    {
        m_output.write(m_unit);
        m_output.put(',');
        write_csv_field(m_output, detail);
        m_output.write("\r\n");
    }

    REPORT_OUTPUT& m_output;
    const char* m_unit;
};

std::string error_detail(const std::optional<COMPARED_ERROR>& error)
{
    if (!error) {
        return "none";
    }
    return error->m_operation + " " + error->m_file + ":" + std::to_string(error->m_line) + ": " +
           error->m_message;
}

// What changed of an element besides its powers, on the first row.
std::string element_detail(const ELEMENT_CHANGE& change)
{
    std::string detail;
    // Joins the parts with "; ", so a status going from A to B and an entry x that appeared with 3
    // read "status A -> B; report entry x none -> 3".
    const auto add = [&](const std::string& part) {
        detail += detail.empty() ? part : "; " + part;
    };
    // An added or removed element has a status on one side only, so there is no step from one to
    // the other to tell.
    if (change.m_kind == ELEMENT_CHANGE_KIND::CHANGED &&
        change.m_old_status != change.m_new_status) {
        add("status " + change.m_old_status + " -> " + change.m_new_status);
    }
    if (change.error_changed()) {
        add("internal error " + error_detail(change.m_old_error) + " -> " +
            error_detail(change.m_new_error));
    }
    for (const ENTRY_CHANGE& entry : change.m_entries) {
        add("report entry " + entry.m_name + " " + entry.m_old.value_or("none") + " -> " +
            entry.m_new.value_or("none"));
    }
    return detail;
}

} // namespace

void write_compare_csv(const COMPARE_RESULT& result, REPORT_OUTPUT& output)
{
    output.write(HEADING);
    ROW row(output, unit_name(result.m_power_unit));
    row.total("total", result.m_total);
    // Pointers keep the lists from being copied into the braced list, whose order is the order of
    // the sections in the file.
    for (const auto& [section, totals] :
         {std::pair("rail", &result.m_rails), std::pair("class", &result.m_classes),
          std::pair("level", &result.m_levels), std::pair("block", &result.m_blocks)}) {
        for (const TOTAL_CHANGE& total : *totals) {
            row.total(section, total);
        }
    }
    for (const ELEMENT_CHANGE& change : result.m_elements) {
        const std::string detail = element_detail(change);
        // Without this row an element that has no power entries would be missing from the file,
        // its detail with it.
        if (change.m_power.empty()) {
            row.power(change, nullptr, detail);
        }
        for (std::size_t at = 0; at < change.m_power.size(); ++at) {
            // An element with three power entries gives three rows, and only the first carries the
            // detail, so that it is not repeated.
            row.power(change, &change.m_power[at], at == 0 ? detail : std::string());
        }
    }
}

} // namespace pe_kv_host
