// Which name a misspelt one is taken to mean, and when none is offered.
#include "reference_host/text/nearest_name.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace pe_kv_host {
namespace {

// Holds names that begin alike: "top_level_knd" is one letter short of "top_level_kind" but four
// longer than "top_level", so the nearer must win.
const std::vector<std::string_view> BLOCK_FIELDS = {"instance",   "top_level_kind",  "class",
                                                    "attributes", "kind_attributes", "defaults",
                                                    "top_level",  "sub_blocks",      "description"};
const std::vector<std::string_view> OPTIONS = {"--format", "--output", "--keep-going", "--top",
                                               "--detail", "--digits", "--jobs"};
// Names one edit apart, which makes ties easy: "kW" becomes "mW", "uW" or "nW" by one replacement.
const std::vector<std::string_view> POWER_UNITS = {"W", "mW", "uW", "nW"};
const std::vector<std::string_view> FORMATS = {"text", "json", "csv", "html"};

struct NEAR_CASE
{
    const char* m_name;
    std::string_view m_given;
    // Points to one of the lists above, which rows share; it is dereferenced unchecked, so it must
    // not be null.
    const std::vector<std::string_view>* m_names;
    // Is nullopt where no name may be offered.
    std::optional<std::string_view> m_nearest;
};

// Letter case weighs less than other differences: "JSON" differs from "json" in all four letters
// and is still matched, while "xml" finds nothing.
const NEAR_CASE NEAR_CASES[] = {
    {"dropped_letter", "top_level_knd", &BLOCK_FIELDS, "top_level_kind"},
    {"swapped_neighbours", "--fromat", &OPTIONS, "--format"},
    {"extra_letter", "sub_blockss", &BLOCK_FIELDS, "sub_blocks"},
    {"case_alone", "mw", &POWER_UNITS, "mW"},
    {"case_alone_of_a_whole_word", "JSON", &FORMATS, "json"},
    // A guess between equally near names would mislead.
    {"tied", "kW", &POWER_UNITS, std::nullopt},
    {"too_far", "xml", &FORMATS, std::nullopt},
    {"too_far_for_its_length", "--dtail-levl", &OPTIONS, std::nullopt},
    {"one_letter_replaced_whole", "X", &POWER_UNITS, std::nullopt},
    {"nothing_given", "", &POWER_UNITS, std::nullopt},
    {"exact_names_itself", "class", &BLOCK_FIELDS, "class"},
};

TEST(NearestName, TakesASlipForTheNameItWasMeantToBe)
{
    for (const NEAR_CASE& row : NEAR_CASES) {
        SCOPED_TRACE(row.m_name);
        EXPECT_EQ(nearest_name(row.m_given, *row.m_names), row.m_nearest);
    }
}

TEST(NearestName, KeepsEveryChoiceInTheMessage)
{
    // The choices keep the order of the list, whether or not a guess precedes them.
    EXPECT_EQ(unknown_name_choices("jsno", FORMATS),
              " (did you mean \"json\"?); expected one of: text, json, csv, html");
    // With no near name the guess is left out, and the text starts at the semicolon.
    EXPECT_EQ(unknown_name_choices("xml", FORMATS), "; expected one of: text, json, csv, html");
}

} // namespace
} // namespace pe_kv_host
