/*
 * Turns one JSON object into a DESIGN_BLOCK in two steps. A walk over the object's fields first
 * stores what each one gives, in whatever order they come. Only then is the element class settled
 * and complete_element() called for the top-level element and each sub-block, since the defaults
 * or the class may stand after the elements that depend on them. What read_element() returns for
 * an element is kept until that second step, which needs it beside the defaults.
 */
#include "reference_host/design/block_reader.h"

#include <array>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "reference_host/design/element_reader.h"
#include "reference_host/design/exact_list.h"
#include "reference_host/json/json_error.h"
#include "reference_host/text/nearest_name.h"
#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

namespace {

// An unknown name fails at the value itself, with the name made readable for the message and the
// known class names passed along for the choices it offers.
ELEMENT_CLASS read_class(JSON_VALUE value)
{
    const std::string_view name = value.string();
    const std::optional<ELEMENT_CLASS> element_class = element_class_from_name(name);
    if (!element_class) {
        value.fail(fmt::format("unknown element class \"{}\"{}", readable_text(name),
                               unknown_name_choices(name, element_class_names())));
    }
    return *element_class;
}

} // namespace

DESIGN_BLOCK read_block(JSON_VALUE value, std::size_t index)
{
    enum FIELD : std::size_t
    {
        INSTANCE,
        TOP_LEVEL_KIND,
        CLASS,
        ATTRIBUTES,
        KIND_ATTRIBUTES,
        DEFAULTS,
        TOP_LEVEL,
        SUB_BLOCKS,
        DESCRIPTION,
        FIELD_COUNT,
    };
    static constexpr std::array<NAMED_FIELD<FIELD>, FIELD_COUNT> NAMES = {{
        {INSTANCE, "instance"},
        {TOP_LEVEL_KIND, "top_level_kind"},
        {CLASS, "class"},
        {ATTRIBUTES, "attributes"},
        {KIND_ATTRIBUTES, "kind_attributes"},
        {DEFAULTS, "defaults"},
        {TOP_LEVEL, "top_level"},
        {SUB_BLOCKS, "sub_blocks"},
        {DESCRIPTION, "description"},
    }};
    // The walk hands back a field as a number that the switch compares with FIELD, so a name out
    // of step with its enumerator would send a value to the wrong case.
    static_assert(in_field_order(NAMES), "a block's field names stand in their enum's order");
    static const JSON_FIELDS FIELDS("a block, an object", field_names(NAMES),
                                    {"instance", "top_level_kind"});
    DESIGN_BLOCK block;
    block.m_index = index;
    block.m_top_level.m_location = value.place().location();
    std::optional<ELEMENT_CLASS> named_class;
    // Where the kind is, for a failure once the block is read: a value's
    // path lives no longer than the walk that hands it over.
    std::optional<JSON_PLACE> top_level_kind;
    // Kept apart from the block: it is only the source that complete_element() draws on, and goes
    // when the function returns.
    DESIGN_ELEMENT defaults;
    ELEMENT_FIELDS_GIVEN defaults_given = 0;
    ELEMENT_FIELDS_GIVEN top_level_given = 0;
    std::vector<ELEMENT_FIELDS_GIVEN> sub_blocks_given;
    value.fields(FIELDS, [&](std::size_t field, JSON_VALUE child) {
        switch (field) {
        case INSTANCE:
            block.m_instance = child.string();
            return;
        case TOP_LEVEL_KIND:
            top_level_kind = child.place();
            block.m_top_level.m_kind = child.int32();
            return;
        case CLASS:
            named_class = read_class(child);
            return;
        // The block attributes are the top-level element's own.
        case ATTRIBUTES:
            read_attributes(child, block.m_top_level);
            return;
        case KIND_ATTRIBUTES:
            read_kind_attributes(child, block.m_top_level);
            return;
        case DEFAULTS:
            defaults_given = read_element(child, ELEMENT_PLACE::DEFAULTS, defaults);
            return;
        case TOP_LEVEL:
            top_level_given = read_element(child, ELEMENT_PLACE::TOP_LEVEL, block.m_top_level);
            return;
        case SUB_BLOCKS:
            block.m_sub_blocks = exact_list<DESIGN_ELEMENT>([&](auto& sub_blocks) {
                child.elements("an array of sub-block elements", [&](JSON_VALUE element) {
                    // One entry goes in for each element, in the order of the array, so that
                    // sub_blocks_given[i] belongs to m_sub_blocks[i] in the loop at the end.
                    sub_blocks_given.push_back(
                        read_element(element, ELEMENT_PLACE::SUB_BLOCK, sub_blocks.emplace_back()));
                });
            });
            return;
        case DESCRIPTION:
            // Read but not kept: a DESIGN_BLOCK has no place for it.
            child.string();
            return;
        }
    });
    // A class that the block names wins over the one derived from the kind, so a kind that no
    // class models is still accepted when "class" is given.
    const std::optional<ELEMENT_CLASS> element_class =
        named_class ? named_class : element_class_for_top_level_kind(block.m_top_level.m_kind);
    if (!element_class) {
        fail_at(value.path().key("top_level_kind"), *top_level_kind,
                fmt::format("no element class models top-level kind {}; name one in \"class\"",
                            block.m_top_level.m_kind));
    }
    block.m_class = *element_class;
    // Has to follow the choice of class, which it takes as an argument.
    complete_element(defaults, defaults_given, top_level_given, block.m_class, block.m_top_level);
    // This index counts sub-blocks and hides the parameter, which is the block's own.
    for (std::size_t index = 0; index < block.m_sub_blocks.size(); ++index) {
        complete_element(defaults, defaults_given, sub_blocks_given[index], block.m_class,
                         block.m_sub_blocks[index]);
    }
    return block;
}

} // namespace pe_kv_host
