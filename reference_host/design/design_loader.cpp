/*
 * Collects a whole design from a path, an open file or a text in memory. The three entry points
 * differ only in the source they set up; read_all() then drains it block by block.
 */
#include "reference_host/design/design_loader.h"

#include <optional>
#include <utility>

#include "reference_host/design/design_file.h"
#include "reference_host/design/design_reader.h"

namespace pe_kv_host {

namespace {

template <class READER>
DESIGN read_all(READER& reader, const std::function<void()>& on_block)
{
    DESIGN design;
    while (std::optional<DESIGN_BLOCK> block = reader.next_block()) {
        design.m_blocks.push_back(std::move(*block));
        // The default is an empty function, and calling one would throw std::bad_function_call.
        if (on_block) {
            on_block();
        }
    }
    // Taken after the last block, since the description is certain only once next_block() has
    // returned none.
    design.m_description = reader.description();
    design.m_units = reader.units();
    design.m_rail_names = reader.rail_names();
    return design;
}

} // namespace

DESIGN load_design(const std::string& path, const std::function<void()>& on_block)
{
    DESIGN_FILE file(path);
    return read_all(file, on_block);
}

DESIGN read_design(std::FILE* file, const std::string& name, const std::function<void()>& on_block)
{
    DESIGN_FILE design_file(file, name);
    return read_all(design_file, on_block);
}

DESIGN parse_design(std::string_view json, const std::string& file_name)
{
    JSON_INPUT input(json);
    DESIGN_READER reader(input, file_name);
    return read_all(reader, {});
}

} // namespace pe_kv_host
