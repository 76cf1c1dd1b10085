/*
 * Turns a JSON report into blocks of consecutive elements and, on the way, gathers its totals,
 * sums, version and power unit. Each next_block() call pulls from one forward-only stream: root
 * members go through read_member(), which sets a flag when it meets an array, and
 * read_next_block() then drains that array value by value. The free functions convert one JSON
 * value each and keep no state. The format version, unit and totals are complete only once
 * next_block() has returned none, because members may follow the elements. Stream faults leave
 * here as REPORT_INPUT_ERROR carrying the report's name.
 */
#include "reference_host/compare/report_reader.h"

#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "reference_host/compare/report_input_error.h"
#include "reference_host/json/json_error.h"
#include "reference_host/report/json_report.h"
#include "reference_host/text/nearest_name.h"
#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

namespace {

// The members that a comparison reads; a bit each, to find those missing.
enum ELEMENT_MEMBER : unsigned
{
    // Each value is a distinct power of two, so a set of members fits in one unsigned. With all
    // seven given the set is 127; without "role" it is 119, and testing it against ROLE (8) gives
    // 0.
    BLOCK = 1U << 0,
    INSTANCE_PATH = 1U << 1,
    CLASS = 1U << 2,
    ROLE = 1U << 3,
    KIND = 1U << 4,
    STATUS = 1U << 5,
    POWER = 1U << 6,
};

struct MEMBER_NAME
{
    ELEMENT_MEMBER m_member;
    const char* m_name;
};

constexpr MEMBER_NAME REQUIRED_MEMBERS[] = {
    {BLOCK, "block"}, {INSTANCE_PATH, "instance_path"},
    {CLASS, "class"}, {ROLE, "role"},
    {KIND, "kind"},   {STATUS, "status"},
    {POWER, "power"},
};

// Keeps null apart from zero: null becomes an empty optional, and any other value has to pass
// number().
std::optional<double> nullable_number(JSON_VALUE value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    return value.number();
}

COMPARED_POWER read_power(JSON_VALUE value)
{
    COMPARED_POWER power;
    bool has_state = false;
    value.members("a power entry, an object", [&](const JSON_KEY& key, JSON_VALUE child) {
        if (key.m_name == "rail") {
            power.m_rail = child.int32();
        } else if (key.m_name == "state") {
            power.m_state = child.string();
            has_state = true;
        } else if (key.m_name == "before") {
            power.m_before = child.number();
        } else if (key.m_name == "after") {
            power.m_after = nullable_number(child);
        } else if (key.m_name == "factor") {
            power.m_factor = nullable_number(child);
        }
    });
    // Decided after the whole object is read, since "after" may come later than any other member.
    // An entry without "state" gets it from "after": a number there means "scaled", null or no
    // member means "not_scaled".
    if (!has_state) {
        power.m_state = power.m_after ? "scaled" : "not_scaled";
    }
    return power;
}

COMPARED_ERROR read_internal_error(JSON_VALUE value)
{
    COMPARED_ERROR error;
    value.members("an internal error, an object", [&](const JSON_KEY& key, JSON_VALUE child) {
        if (key.m_name == "operation") {
            error.m_operation = child.string();
        } else if (key.m_name == "file") {
            error.m_file = child.string();
        } else if (key.m_name == "line") {
            error.m_line = child.int32();
        } else if (key.m_name == "message") {
            // A null "design" is passed over like an absent one, which leaves the design's pointer
            // and line as they were initialized.
            error.m_message = child.string();
        } else if (key.m_name == "design" && !child.is_null()) {
            child.members("a place in the design, an object",
                          [&](const JSON_KEY& place_key, JSON_VALUE place) {
                              if (place_key.m_name == "pointer") {
                                  error.m_design_pointer = place.string();
                              } else if (place_key.m_name == "line") {
                                  error.m_design_line = place.int32();
                              }
                          });
        }
    });
    return error;
}

// Flattens one group into the element's entries under "group/name" keys, so that equal names in
// different groups stay apart. Everything is stored as text, with null as the word "null".
void read_entries(JSON_VALUE value, std::string_view group, COMPARED_ELEMENT& element)
{
    value.name_map("an object of report entries", [&](std::string_view name, JSON_VALUE entry) {
        std::string text;
        if (entry.is_null()) {
            text = "null";
        } else if (group == "values") {
            // Numbers are parsed and formatted again, so two spellings of one double, such as 10.0
            // and 1e1, yield the same text.
            text = fmt::format("{}", entry.number());
        } else {
            text = entry.string();
        }
        element.m_entries.emplace_back(fmt::format("{}/{}", group, name), std::move(text));
    });
}

void read_vexo(JSON_VALUE value, COMPARED_ELEMENT& element)
{
    // A null here adds no entries and is not an error.
    if (value.is_null()) {
        return;
    }
    value.members("the report entries, an object", [&](const JSON_KEY& key, JSON_VALUE child) {
        if (key.m_name == "result") {
            element.m_entries.emplace_back("result", child.boolean() ? "true" : "false");
        } else if (key.m_name == "base_entries" || key.m_name == "element_entries" ||
                   key.m_name == "values") {
            read_entries(child, key.m_name, element);
        }
    });
}

// The block's name goes out through `block` rather than in the element, because the caller groups
// elements by it. "vexo" and "internal_error" may be absent; the members in REQUIRED_MEMBERS may
// not.
COMPARED_ELEMENT read_element(JSON_VALUE value, std::string& block)
{
    COMPARED_ELEMENT element;
    unsigned given = 0;
    value.members("an element, an object", [&](const JSON_KEY& key, JSON_VALUE child) {
        const std::string_view name = key.m_name;
        if (name == "block") {
            block = child.string();
            // The bit is set after the value has been converted, and it records presence only: an
            // empty string or an empty power array still counts as given.
            given |= BLOCK;
        } else if (name == "instance_path") {
            element.m_instance_path = child.string();
            given |= INSTANCE_PATH;
        } else if (name == "class") {
            element.m_class = child.string();
            given |= CLASS;
        } else if (name == "role") {
            element.m_role = child.string();
            given |= ROLE;
        } else if (name == "kind") {
            element.m_kind = child.int32();
            given |= KIND;
        } else if (name == "status") {
            element.m_status = child.string();
            given |= STATUS;
        } else if (name == "power") {
            child.elements("an array of power entries",
                           [&](JSON_VALUE power) { element.m_power.push_back(read_power(power)); });
            given |= POWER;
        } else if (name == "vexo") {
            read_vexo(child, element);
        } else if (name == "internal_error" && !child.is_null()) {
            element.m_internal_error = read_internal_error(child);
        }
    });
    for (const MEMBER_NAME& required : REQUIRED_MEMBERS) {
        if ((given & required.m_member) == 0) {
            value.fail(fmt::format("an element of a report has \"{}\"; this one has none",
                                   required.m_name));
        }
    }
    return element;
}

COMPARED_TOTAL read_total(JSON_VALUE value)
{
    COMPARED_TOTAL total;
    value.members("a total, an object", [&](const JSON_KEY& key, JSON_VALUE child) {
        if (key.m_name == "rail") {
            total.m_rail = child.int32();
        } else if (key.m_name == "before") {
            total.m_before = nullable_number(child);
        } else if (key.m_name == "after") {
            total.m_after = nullable_number(child);
        }
    });
    return total;
}

// `name_member` is the key that holds the sum's name, "class" or "path". A null or absent name
// leaves m_named false, and the caller drops such a sum.
COMPARED_SUM read_sum(JSON_VALUE value, std::string_view name_member)
{
    COMPARED_SUM sum;
    value.members("a sum, an object", [&](const JSON_KEY& key, JSON_VALUE child) {
        if (key.m_name == name_member) {
            // A summary's line of the rest of a level has no path.
            if (!child.is_null()) {
                sum.m_name = child.string();
                sum.m_named = true;
            }
        } else if (key.m_name == "depth") {
            sum.m_depth = child.int32();
        } else if (key.m_name == "before") {
            sum.m_before = nullable_number(child);
        } else if (key.m_name == "after") {
            sum.m_after = nullable_number(child);
        }
    });
    return sum;
}

// Returns none when the design has no "units" or no "power" in it, and REPORT_READER::power_unit()
// then falls back to watts. A name that is present but unknown is an error, not a fallback.
std::optional<POWER_UNIT> read_design_unit(JSON_VALUE value)
{
    std::optional<POWER_UNIT> unit;
    value.members("the design, an object", [&](const JSON_KEY& key, JSON_VALUE child) {
        if (key.m_name != "units") {
            return;
        }
        child.members("the units, an object", [&](const JSON_KEY& unit_key, JSON_VALUE name) {
            if (unit_key.m_name != "power") {
                return;
            }
            const std::string_view text = name.string();
            unit = power_unit_from_name(text);
            if (!unit) {
                name.fail(fmt::format("unknown power unit \"{}\"{}", readable_text(text),
                                      unknown_name_choices(text, power_unit_names())));
            }
        });
    });
    return unit;
}

// The stream reads the report's first bytes as it is made; a fault there is
// named after the report here, since a constructor's try-block handler may
// not read the members it failed to build.
JSON_OBJECT_STREAM open_report_stream(JSON_INPUT& input, const std::string& name)
{
    try {
        return JSON_OBJECT_STREAM(input, "a report, an object");
    } catch (const JSON_ERROR& error) {
        throw REPORT_INPUT_ERROR(name, error);
    }
}

} // namespace

// The stream is opened with m_name, not `name`, which has been moved from by then. This relies on
// m_name being declared before m_stream in the class, as members are initialized in that order.
REPORT_READER::REPORT_READER(JSON_INPUT& input, std::string name)
    : m_name(std::move(name)), m_stream(open_report_stream(input, m_name))
{}

std::optional<COMPARED_BLOCK> REPORT_READER::next_block()
{
    try {
        return read_next_block();
    } catch (const JSON_ERROR& error) {
        // Malformed JSON has no pointer of its own; in the elements, which
        // one it broke off is worth knowing.
        if (!error.pointer() && m_in_elements) {
            // The count goes up only after an element is read completely, so it is the zero-based
            // index of the one that broke off: after three good elements the pointer is
            // /elements/3.
            throw REPORT_INPUT_ERROR(m_name,
                                     JSON_ERROR(fmt::format("/elements/{}", m_element_count),
                                                error.location(), error.problem()));
        }
        throw REPORT_INPUT_ERROR(m_name, error);
    } catch (const std::system_error& error) {
        throw REPORT_INPUT_ERROR(m_name,
                                 fmt::format("cannot read the report: {}", error.code().message()));
    }
}

// A block ends only when an element of another block, or the end of the array, is seen, so one
// element is read ahead and kept in m_block between calls. Elements of blocks A, A, B give A with
// two elements, then B, then none. Only neighbours are joined: A, B, A gives three blocks.
std::optional<COMPARED_BLOCK> REPORT_READER::read_next_block()
{
    while (!m_ended) {
        if (m_in_elements) {
            while (std::optional<JSON_VALUE> value = m_stream.next_element()) {
                std::string block;
                COMPARED_ELEMENT element = read_element(*value, block);
                ++m_element_count;
                if (m_block && m_block->m_name == block) {
                    m_block->m_elements.push_back(std::move(element));
                    continue;
                }
                std::optional<COMPARED_BLOCK> done = std::move(m_block);
                m_block = COMPARED_BLOCK{std::move(block), {}};
                m_block->m_elements.push_back(std::move(element));
                // Empty only for the first element of the array, when no earlier block was
                // pending; reading then goes on.
                if (done) {
                    return done;
                }
            }
            m_in_elements = false;
            if (m_block) {
                std::optional<COMPARED_BLOCK> done = std::move(m_block);
                // Moving from an optional leaves it holding a moved-from value, so the reset is
                // what marks that no block is pending.
                m_block.reset();
                return done;
            }
        }
        // The array has to be drained before next_member() is asked for the following root member.
        // The sum is read inside the condition, so its value is consumed even when it is then
        // dropped.
        while (m_in_array != ARRAY::NONE) {
            std::optional<JSON_VALUE> value = m_stream.next_element();
            if (!value) {
                m_in_array = ARRAY::NONE;
            } else if (m_in_array == ARRAY::TOTALS) {
                m_totals.push_back(read_total(*value));
            } else if (COMPARED_SUM sum =
                           read_sum(*value, m_in_array == ARRAY::CLASSES ? "class" : "path");
                       // Only a summary's sums are compared; a report's, after its
                       // elements, are read but not kept: a level's path may be long.
                       sum.m_named && !m_had_elements) {
                (m_in_array == ARRAY::CLASSES ? m_class_sums : m_level_sums)
                    .push_back(std::move(sum));
            }
        }
        std::optional<JSON_MEMBER> member = m_stream.next_member();
        if (!member) {
            finish();
            break;
        }
        read_member(*member);
    }
    return std::nullopt;
}

void REPORT_READER::read_member(const JSON_MEMBER& member)
{
    const std::string_view name = member.m_key.m_name;
    JSON_VALUE value = member.m_value;
    if (name == "format_version") {
        m_format_version = value.int32();
        // Zero is outside the accepted range, which lets finish() take a version of 0 to mean that
        // the member was missing.
        if (m_format_version < OLDEST_FORMAT_VERSION ||
            m_format_version > JSON_REPORT_FORMAT_VERSION) {
            value.fail(fmt::format("unsupported report format version {}: expected {} to {}",
                                   m_format_version, OLDEST_FORMAT_VERSION,
                                   JSON_REPORT_FORMAT_VERSION));
        }
    } else if (name == "elements") {
        if (!member.m_is_array) {
            value.fail_expected("an array of elements");
        }
        m_in_elements = true;
        // Stays set after the array ends, unlike m_in_elements. Even an empty "elements" array
        // makes the document a full report and not a summary.
        m_had_elements = true;
    } else if (name == "totals" || name == "classes" || name == "hierarchy") {
        if (!member.m_is_array) {
            value.fail_expected("an array of sums");
        }
        m_in_array = name == "totals"    ? ARRAY::TOTALS
                     : name == "classes" ? ARRAY::CLASSES
                                         : ARRAY::HIERARCHY;
    } else if (name == "design") {
        m_power_unit = read_design_unit(value);
    }
}

void REPORT_READER::finish()
{
    // Later calls of next_block() then return none without touching the stream.
    m_ended = true;
    if (m_format_version == 0) {
        throw REPORT_INPUT_ERROR(m_name,
                                 "not a report of pe-kv-host: it has no \"format_version\"");
    }
    // Checked only at the end, as either member may come last. A summary needs at least one total,
    // while a report with an empty "elements" array passes without any.
    if (!m_had_elements && m_totals.empty()) {
        throw REPORT_INPUT_ERROR(m_name,
                                 "not a report of pe-kv-host: it has neither \"elements\" nor "
                                 "\"totals\"");
    }
}

} // namespace pe_kv_host
