// The name that a misspelt one most likely meant.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pe_kv_host {

// The one of `names` nearest to `given` by edit distance (an insertion, a
// deletion, a substitution or a swap of two neighbours counts one; a change
// of case alone only breaks ties), when it is near enough to be a slip: at
// most a third of the given length away, and less than all of it. None
// when two are equally near, since a guess between them would mislead.
std::optional<std::string_view> nearest_name(std::string_view given,
                                             const std::vector<std::string_view>& names);

// What follows an unknown name in a message: its nearest name, when there
// is one, then every name, in the order given:
// ` (did you mean "top_level_kind"?); expected one of: instance, top_level_kind`.
std::string unknown_name_choices(std::string_view given,
                                 const std::vector<std::string_view>& names);

// ` (did you mean "NAME"?)`, or nothing when no name is near.
std::string did_you_mean(std::string_view given, const std::vector<std::string_view>& names);

} // namespace pe_kv_host
