#pragma once

#include <cstdint>
#include <string_view>

#include "reference_host/design/design_element.h"
#include "reference_host/design/element_class.h"
#include "reference_host/json/json_value.h"

namespace pe_kv_host {

// Where an element object stands in a block: each place lets it have some
// of the element fields.
enum class ELEMENT_PLACE
{
    TOP_LEVEL,
    SUB_BLOCK,
    // The block's "defaults": values that its elements share.
    DEFAULTS,
};

// Which element fields an element object gave.
using ELEMENT_FIELDS_GIVEN = std::uint32_t;

// Reads an element object at `place` into `element`.
ELEMENT_FIELDS_GIVEN read_element(JSON_VALUE value, ELEMENT_PLACE place, DESIGN_ELEMENT& element);

// Gives `element`, which gave `given`, what it left out: the block's
// `defaults` where they gave it, else the field's default for the block's
// class. The block's elements are read before its defaults may have been,
// so this comes once the whole block is read.
void complete_element(const DESIGN_ELEMENT& defaults, ELEMENT_FIELDS_GIVEN defaults_given,
                      ELEMENT_FIELDS_GIVEN given, ELEMENT_CLASS element_class,
                      DESIGN_ELEMENT& element);

// Whether `element` took its field `name` from its block's defaults.
bool took_from_defaults(const DESIGN_ELEMENT& element, std::string_view name) noexcept;

// The attributes of an element, or of a block for its top-level element, by
// name and by kind.
void read_attributes(JSON_VALUE value, DESIGN_ELEMENT& element);
void read_kind_attributes(JSON_VALUE value, DESIGN_ELEMENT& element);

} // namespace pe_kv_host
