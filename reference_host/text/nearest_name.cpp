#include "reference_host/text/nearest_name.h"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "reference_host/text/readable_text.h"

namespace pe_kv_host {

namespace {

// A change of case alone weighs less than any count of wrong letters: it
// only breaks ties, so that "JSON" means "json" and "mw" means "mW" rather
// than "W".
constexpr std::size_t EDIT = std::size_t(1) << 16;
constexpr std::size_t CASE_ONLY = 1;

char lower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::size_t substitution(char a, char b) noexcept
{
    if (a == b) {
        return 0;
    }
    return lower(a) == lower(b) ? CASE_ONLY : EDIT;
}

// The optimal string alignment distance: Levenshtein's, with a swap of two
// neighbours as one edit, the commonest slip of typing ("fromat").
std::size_t distance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> before(b.size() + 1);
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j * EDIT;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i * EDIT;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            current[j] = std::min({previous[j] + EDIT, current[j - 1] + EDIT,
                                   previous[j - 1] + substitution(a[i - 1], b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + EDIT);
            }
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

} // namespace

std::optional<std::string_view> nearest_name(std::string_view given,
                                             const std::vector<std::string_view>& names)
{
    if (given.empty()) {
        return std::nullopt;
    }
    const std::size_t edits =
        std::min(std::max(given.size(), std::size_t(3)) / 3, given.size() - 1);
    const std::size_t limit = edits * EDIT + EDIT - 1;
    std::optional<std::string_view> nearest;
    std::size_t nearest_distance = limit + 1;
    bool tied = false;
    for (const std::string_view name : names) {
        // A name too long or too short to be near is passed over unmeasured,
        // so that a key of many megabytes costs no more than its length.
        const std::size_t length_difference =
            given.size() > name.size() ? given.size() - name.size() : name.size() - given.size();
        if (length_difference > edits) {
            continue;
        }
        const std::size_t name_distance = distance(given, name);
        if (name_distance < nearest_distance) {
            nearest = name;
            nearest_distance = name_distance;
            tied = false;
        } else if (name_distance == nearest_distance) {
            tied = true;
        }
    }
    if (tied) {
        return std::nullopt;
    }
    return nearest;
}

std::string did_you_mean(std::string_view given, const std::vector<std::string_view>& names)
{
    const std::optional<std::string_view> nearest = nearest_name(given, names);
    return nearest ? fmt::format(" (did you mean \"{}\"?)", readable_text(*nearest))
                   : std::string();
}

std::string unknown_name_choices(std::string_view given, const std::vector<std::string_view>& names)
{
    return fmt::format("{}; expected one of: {}", did_you_mean(given, names),
                       fmt::join(names, ", "));
}

} // namespace pe_kv_host
