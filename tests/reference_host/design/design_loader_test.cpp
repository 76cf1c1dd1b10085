/*
 * Checks that a JSON design text becomes the expected DESIGN, or else ends in a DESIGN_ERROR whose
 * file, pointer, line and problem can be compared. Tests of content pass a string through parse(),
 * with HEAD or one_block() supplying the surrounding document. Tests of the reading itself use
 * load_design, read_design or a DESIGN_READER over a file, a pipe or a memory stream, with texts
 * larger than the reader's window. The pipe test shares its pipe with a writer thread, so each
 * round must drain the pipe before it joins the thread. Refused texts form a table of BAD_INPUT
 * rows that one parameterised test walks through.
 */
#include "reference_host/design/design_loader.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "reference_host/design/design_error.h"
#include "reference_host/design/design_reader.h"
#include "tests/support/temporary_folder.h"

namespace pe_kv_host {
namespace {

// The fixed name stands in for a path: nothing is opened, and the table test expects it back from
// DESIGN_ERROR::file().
DESIGN parse(const std::string& json)
{
    return parse_design(json, "design.json");
}

const std::string HEAD = R"({"format_version": 1, "blocks": [)";

// A design of one block, with `block_fields` added to a block of kind 8292.
std::string one_block(const std::string& block_fields)
{
    return R"({"format_version": 1, "blocks": [{"instance": "top/a/b/pair_0/ch_1", )"
           R"("top_level_kind": 8292)" +
           (block_fields.empty() ? std::string() : ", " + block_fields) + "}]}";
}

// Fixes the precedence of a field: the element's own value first, then the block's defaults. Maps
// follow the same rule as whole values and are not merged key by key.
TEST(DesignLoader, DefaultsFillWhatAnElementLeavesOutAndNothingElse)
{
    // The top level gives nothing but its power, so its other shared fields must come from the
    // defaults. The two sub-blocks each override a different part, which shows that one element's
    // choice does not leak into another.
    const DESIGN design = parse(one_block(R"(
        "attributes": {"powermode_ac_csr": "AC_XCVR_CSR_ON", "bti_protected": "TRUE"},
        "kind_attributes": {"9101": "156.25 MHz", "-7": "x"},
        "defaults": {"vid_bin": true, "vid_max_voltage": 850, "supplies": {"3030": 800},
                     "global_heat_source": "BANK", "power": {"3030": 0.5},
                     "base_vexo": {"result": false}, "used": false},
        "top_level": {"power": {"3036": 1.5, "3030": 0.25}},
        "sub_blocks": [
            {"kind": 8332, "vid_max_voltage": 900, "supplies": {"3036": 700},
             "port_attr_map": {"ports": [{"kind": 20001, "attributes": [9101]},
                                         {"kind": 20002, "attributes": []}]}},
            {"kind": 8318, "used": true, "port_names": [1, 2, 3],
             "port_attr_map": {"kind": 8332, "ports": []}, "get_vexo_info": true}
        ])"));
    // An assertion rather than an expectation, since the next line indexes the vector and would
    // read past an empty one.
    ASSERT_EQ(design.m_blocks.size(), 1U);
    const DESIGN_BLOCK& block = design.m_blocks[0];
    EXPECT_EQ(block.m_class, ELEMENT_CLASS::VOSKA3);
    const DESIGN_ELEMENT& top = block.m_top_level;
    EXPECT_EQ(top.m_kind, 8292);
    EXPECT_EQ(top.rare_fields().m_attributes.size(), 2U);
    ASSERT_EQ(top.rare_fields().m_kind_attributes.size(), 2U);
    // Index 1 is the second key as written. Sorted by number, -7 would come before 9101 and stand
    // at index 0, so this also checks that the document's order is kept.
    EXPECT_EQ(top.rare_fields().m_kind_attributes[1], std::make_pair(-7, std::string("x")));
    // The element's own map replaces the default's whole, in its own order.
    ASSERT_EQ(top.m_power.size(), 2U);
    // Rail 3036 comes first because the element wrote it first. Were the maps merged, the
    // default's 3030 at 0.5 would show up as an extra entry or in place of the element's 0.25.
    EXPECT_EQ(top.m_power[0], std::make_pair(3036, 1.5));
    EXPECT_EQ(top.m_power[1], std::make_pair(3030, 0.25));
    EXPECT_TRUE(top.m_vid_bin);
    EXPECT_FALSE(top.m_used);
    EXPECT_FALSE(top.base_vexo().m_result);
    // The top level does not ask for it and neither do the defaults, so the flag stays off here,
    // whereas the 8332 sub-block below has it on without asking.
    EXPECT_FALSE(top.m_get_vexo_info);

    ASSERT_EQ(block.m_sub_blocks.size(), 2U);
    const DESIGN_ELEMENT& channel = block.m_sub_blocks[0];
    // The channel's own 900 wins over the default 850.
    EXPECT_EQ(channel.m_vid_max_voltage, 900);
    ASSERT_TRUE(channel.m_supplies);
    // One entry, not two: the default supply of 800 on rail 3030 is gone, since the element gave a
    // supplies map of its own.
    EXPECT_EQ(*channel.m_supplies,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{3036, 700}}));
    // The channel gives no power, so it takes the default 0.5 on rail 3030. The values 1.5 and
    // 0.25 belong to the top level and must not reach its sub-blocks.
    EXPECT_EQ(channel.m_power, (std::vector<std::pair<std::int32_t, double>>{{3030, 0.5}}));
    ASSERT_TRUE(channel.m_global_heat_source);
    EXPECT_EQ(*channel.m_global_heat_source, "BANK");
    EXPECT_TRUE(channel.rare_fields().m_attributes.empty())
        << "block attributes stay on the top level";
    ASSERT_TRUE(channel.m_port_attr_map);
    // The stored field stays empty when the document gives no kind for the map;
    // port_attr_map_kind() supplies the fallback at the time of asking. Code that reads the field
    // directly must therefore handle the empty case.
    EXPECT_EQ(channel.m_port_attr_map->m_kind, std::nullopt);
    EXPECT_EQ(channel.port_attr_map_kind(), 8332) << "the map hangs under the own kind";
    // This element has no port_names, so the accessor derives them from the kinds of the map's
    // ports, in their order. Port 20002 counts although its attribute list is empty.
    EXPECT_EQ(channel.port_names(), (std::vector<std::int32_t>{20001, 20002}));
    EXPECT_TRUE(channel.m_get_vexo_info) << "8332 carries the report entries";
    // The path of this sub-block is the block's instance, with nothing appended for the sub-block.
    EXPECT_EQ(block.instance_path(channel), "top/a/b/pair_0/ch_1");

    const DESIGN_ELEMENT& other = block.m_sub_blocks[1];
    EXPECT_TRUE(other.m_used);
    // Explicit port_names win over the map, whose list of ports is empty here and would otherwise
    // give no names.
    EXPECT_EQ(other.port_names(), (std::vector<std::int32_t>{1, 2, 3}));
    // The map may hang under a kind other than the element's own: the element is 8318 and its map
    // names 8332.
    EXPECT_EQ(other.m_port_attr_map->m_kind, 8332);
    ASSERT_TRUE(top.m_supplies);
    EXPECT_EQ(*top.m_supplies, (std::vector<std::pair<std::int32_t, std::int32_t>>{{3030, 800}}));
    EXPECT_EQ(other.m_supplies, top.m_supplies) << "the defaults' supplies, shared";
    EXPECT_TRUE(other.m_get_vexo_info);
}

// Covers both ways to get a class: derived from the top-level kind when the block names none, and
// taken from the class field when it does.
TEST(DesignLoader, TheClassFollowsTheTopLevelKindUnlessNamed)
{
    const DESIGN design = parse(R"({"format_version": 1, "blocks": [
        {"instance": "a", "top_level_kind": 8292},
        {"instance": "b", "top_level_kind": 8809, "sub_blocks": [{"kind": 9522}, {"kind": 9514}]},
        {"instance": "c", "top_level_kind": 15723, "sub_blocks": [{"kind": 15862}]},
        {"instance": "d", "top_level_kind": 24622},
        {"instance": "e", "top_level_kind": 8292, "class": "PE_KV_DUV"},
        {"instance": "f", "top_level_kind": 5, "class": "PE_KV_ZEB"}]})");
    // In the order of the blocks above. The first four follow from the kind. The last two are
    // named: 8292 becomes DUV although block "a" with the same kind is VOSKA3, and kind 5 is
    // accepted as ZEB.
    const ELEMENT_CLASS expected[] = {ELEMENT_CLASS::VOSKA3, ELEMENT_CLASS::ZEB,
                                      ELEMENT_CLASS::DUV,    ELEMENT_CLASS::DUV,
                                      ELEMENT_CLASS::DUV,    ELEMENT_CLASS::ZEB};
    // Equal sizes are asserted first because the loop indexes both sequences with one index.
    ASSERT_EQ(design.m_blocks.size(), std::size(expected));
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        EXPECT_EQ(design.m_blocks[index].m_class, expected[index]) << "block " << index;
    }
    // With no get_vexo_info in the document the kind decides: 9522 and 15862 turn the flag on,
    // while 9514 leaves it off.
    EXPECT_TRUE(design.m_blocks[1].m_sub_blocks[0].m_get_vexo_info);
    EXPECT_FALSE(design.m_blocks[1].m_sub_blocks[1].m_get_vexo_info);
    EXPECT_TRUE(design.m_blocks[2].m_sub_blocks[0].m_get_vexo_info);
    // Top levels count as elements too: six blocks give six, block "b" adds two sub-blocks and
    // block "c" one, which makes nine.
    EXPECT_EQ(design.element_count(), 9U);
}

TEST(DesignLoader, ReadsEscapedTextsAndNumbersExactly)
{
    // A raw string, so the backslashes reach the parser as JSON escapes and are not decoded by the
    // C++ compiler first.
    const DESIGN design = parse(R"({"format_version": 1, "blocks": [{
        "instance": "top/\u00e9/\"q\"/a\\b", "top_level_kind": 8292, "top_level": {
            "vid_max_voltage": -2147483648, "supplies": {"2147483647": 0, "-2147483648": -1},
            "power": {"1": 1e-300, "2": -0.1, "3": 0},
            "base_vexo": {"entries": {"k/~": "v\n"}, "values": {"x": 3.4028234e38, "y": 0.1, "z": -3.4028235e+38}}}}]})");
    const DESIGN_BLOCK& block = design.m_blocks.at(0);
    EXPECT_EQ(block.m_instance, "top/\xc3\xa9/\"q\"/a\\b");
    const DESIGN_ELEMENT& top = block.m_top_level;
    // The lowest 32-bit value is still accepted. The table below holds the neighbouring case on
    // the other side, 2147483648, which is out of range.
    EXPECT_EQ(top.m_vid_max_voltage, INT32_MIN);
    ASSERT_TRUE(top.m_supplies);
    EXPECT_EQ(*top.m_supplies, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                   {INT32_MAX, 0}, {INT32_MIN, -1}}));
    // Power is a double, so 1e-300 survives although a float could not hold it. An explicit zero
    // written as an integer is accepted as 0.0, unlike 1e-400, which the table refuses for being
    // too small to represent.
    EXPECT_EQ(top.m_power,
              (std::vector<std::pair<std::int32_t, double>>{{1, 1e-300}, {2, -0.1}, {3, 0.0}}));
    // The key is kept as it was written, slash and tilde included. Escapes such as ~1 belong to
    // the pointers in errors, not to the stored data.
    EXPECT_EQ(top.base_vexo().m_entries.at(0),
              std::make_pair(std::string("k/~"), std::string("v\n")));
    // These values are floats, unlike the powers, so the expected constants carry the F suffix;
    // comparing with the double 0.1 would fail.
    EXPECT_EQ(top.base_vexo().m_values.at(0).second, 3.4028234e38F);
    EXPECT_EQ(top.base_vexo().m_values.at(1).second, 0.1F) << "rounded once, to the nearest float";
    // The text -3.4028235e+38 lies slightly beyond -FLT_MAX, which is about -3.40282347e+38, but
    // the nearest float is still -FLT_MAX, so it is accepted. One step further, 3.4028236e38 is
    // past the rounding limit near 3.40282357e38 and is refused in the table.
    EXPECT_EQ(top.base_vexo().m_values.at(2).second, -FLT_MAX)
        << "the bound that the message names, as the JSON report writes it";
}

TEST(DesignLoader, KeepsTheDescriptionAndTheUnitsWhereverTheDocumentGivesThem)
{
    // An empty optional means that the document left the member out. That differs from a given but
    // empty text: one case expects a description of "" and others expect none.
    struct CASE
    {
        const char* m_name;
        std::string m_json;
        std::optional<POWER_UNIT> m_power;
        std::optional<VOLTAGE_UNIT> m_voltage;
        std::optional<std::string> m_description;
    };
    // The first case must stay the one without units, because the end of the test takes cases[0]
    // to check the assumed units.
    const CASE cases[] = {
        {"version_1_without_units", R"({"format_version": 1, "blocks": []})", std::nullopt,
         std::nullopt, std::nullopt},
        {"both_units", R"({"format_version": 2, "units": {"power": "mW", "voltage": "V"},
                           "blocks": [], "description": "d"})",
         POWER_UNIT::MW, VOLTAGE_UNIT::V, "d"},
        // The description may follow the blocks.
        {"description_after_the_blocks", R"({"format_version": 2, "units": {"power": "nW"},
                                             "blocks": [{"instance": "a", "top_level_kind": 8292}],
                                             "description": ""})",
         POWER_UNIT::NW, std::nullopt, ""},
        {"voltage_only", R"({"format_version": 2, "units": {"voltage": "uV"}, "blocks": []})",
         std::nullopt, VOLTAGE_UNIT::UV, std::nullopt},
    };
    for (const CASE& test_case : cases) {
        SCOPED_TRACE(test_case.m_name);
        const DESIGN design = parse(test_case.m_json);
        EXPECT_EQ(design.m_units.m_power, test_case.m_power);
        EXPECT_EQ(design.m_units.m_voltage, test_case.m_voltage);
        EXPECT_EQ(design.m_description, test_case.m_description);
    }
    const DESIGN assumed = parse(cases[0].m_json);
    // The fields stay empty when no units are given, and the accessors fill in watts and
    // millivolts. A caller can so tell units that were stated from units that were assumed.
    EXPECT_EQ(assumed.m_units.power(), POWER_UNIT::W);
    EXPECT_EQ(assumed.m_units.voltage(), VOLTAGE_UNIT::MV);
}

TEST(DesignLoader, LongInstancePathsThatDifferAreEachTheirOwn)
{
    // Near paths of every length around the one beyond which a path is kept
    // by its digest, differing in their last byte or in their length.
    std::string blocks;
    // Five lengths with two endings each make ten paths. At one length the pair shares everything
    // but its last byte, so a comparison of a prefix or of the length alone would take them for
    // duplicates.
    for (const std::size_t length : {255, 256, 257, 1000, 1001}) {
        for (const char last : {'a', 'b'}) {
            blocks += std::string(blocks.empty() ? "" : ", ") + R"({"instance": ")" +
                      std::string(length - 1, 'p') + last + R"(", "top_level_kind": 8809})";
        }
    }
    // Two paths mistaken for one would be reported as a duplicate instance, so parse() would throw
    // here before the count is checked.
    const DESIGN design = parse(R"({"format_version": 1, "blocks": [)" + blocks + "]}");
    EXPECT_EQ(design.m_blocks.size(), 10U);
}

// Names for some rails, in format version 3, before or after the blocks;
// none by default.
TEST(DesignLoader, KeepsTheRailNamesThatTheDesignGives)
{
    const DESIGN named = parse(R"({"format_version": 3, "blocks": [],
                                   "rail_names": {"3030": "VCC_HSSI", "-4": "VNEG"}})");
    // The keys are integers once read, negative ones included, although JSON can write them as
    // nothing but strings.
    const RAIL_NAMES expected{{3030, "VCC_HSSI"}, {-4, "VNEG"}};
    EXPECT_EQ(named.m_rail_names, expected);
    // Leaving the member out is no error, even in the version that allows it.
    EXPECT_TRUE(parse(R"({"format_version": 3, "blocks": []})").m_rail_names.empty());
}

TEST(DesignLoader, BracketsAndQuotesInsideTextsAreText)
{
    // A reader that finds the end of a block by its brackets must skip those inside strings. The
    // first instance also ends in an escaped backslash followed by the closing quote: taking that
    // quote for an escaped one would run the string on into the next member.
    const DESIGN design = parse(R"({"format_version": 1, "blocks": [
        {"instance": "a]}[{\"\\", "top_level_kind": 8292, "description": "}],"},
        {"instance": "b", "top_level_kind": 8809}], "description": "]"})");
    ASSERT_EQ(design.m_blocks.size(), 2U);
    EXPECT_EQ(design.m_blocks[0].m_instance, "a]}[{\"\\");
    EXPECT_EQ(design.m_blocks[1].m_class, ELEMENT_CLASS::ZEB);
}

// A file read in several pieces: blocks cross the pieces, and the lines of
// an error far down still count from the start of the file.
TEST(DesignLoader, ReadsAFileInPiecesAndCountsLinesAcrossThem)
{
    std::string text = "{\"format_version\": 1,\n\"blocks\": [\n";
    const std::string padding(700, 'x');
    // The padding alone gives 4000 times 700, or 2,800,000 bytes, which carries the text over the
    // size asserted below.
    constexpr int BLOCKS = 4000;
    for (int block = 0; block < BLOCKS; ++block) {
        text += "{\"instance\": \"top/b" + std::to_string(block) +
                "\", \"top_level_kind\": 8292,\n \"description\": \"" + padding + "\"},\n";
    }
    const std::string good = text + "{\"instance\": \"last\", \"top_level_kind\": 8809}]}\n";
    // The version after those blocks, sought past all of them.
    const std::string late_version =
        "{\n" + text.substr(text.find("\"blocks\"")) +
        "{\"instance\": \"last\", \"top_level_kind\": 8809}],\n\"format_version\": 1}\n";
    // The unknown field "x" stands on a line of its own, one below the start of its block, so the
    // error has to report the line of the member and not that of the block.
    const std::string bad =
        text + "{\"instance\": \"last\", \"top_level_kind\": 8809,\n\"x\": 1}]}\n";
    // A folder of its own: other runs of the suite may share the machine.
    const pe_kv_test::TEMPORARY_FOLDER folder("pe_kv_design_loader_test");
    const std::string path = (folder.path() / "large_design.json").string();
    pe_kv_test::write_text(path, good);
    // Guards the setup: 2 << 20 is 2,097,152 bytes. With fewer blocks or less padding the file
    // could fit in one piece, and the test would pass without crossing a boundary.
    ASSERT_GT(good.size(), std::size_t(2) << 20);
    const DESIGN design = load_design(path);
    ASSERT_EQ(design.m_blocks.size(), BLOCKS + 1U);
    // Checks both sides of the end: the last padded block has index 3999, and the closing block of
    // another kind has index 4000. A block lost or read twice at a boundary would shift them.
    EXPECT_EQ(design.m_blocks[BLOCKS - 1].m_instance, "top/b" + std::to_string(BLOCKS - 1));
    EXPECT_EQ(design.m_blocks[BLOCKS].m_class, ELEMENT_CLASS::ZEB);
    pe_kv_test::write_text(path, bad);
    try {
        load_design(path);
        // Records the failure without leaving the test, as FAIL() would, so the text with the late
        // version is still tried.
        ADD_FAILURE() << "accepted";
    } catch (const DESIGN_ERROR& error) {
        EXPECT_EQ(error.pointer(), "/blocks/" + std::to_string(BLOCKS) + "/x");
        EXPECT_EQ(error.line(), 2U + 2U * BLOCKS + 2U) << error.what();
    }
    // The version after those blocks, read first from the file, which is
    // then read again from its start.
    pe_kv_test::write_text(path, late_version);
    {
        const DESIGN late = load_design(path);
        ASSERT_EQ(late.m_blocks.size(), BLOCKS + 1U);
        EXPECT_EQ(late.m_blocks[BLOCKS - 1].m_instance, "top/b" + std::to_string(BLOCKS - 1));
        EXPECT_EQ(late.m_blocks[BLOCKS].m_top_level.m_location.m_line, 3U + 2U * BLOCKS);
    }
}

// Reads whatever a reader left of a pipe, so that its writer ends.
void continue_reading(std::FILE* file)
{
    // The end of the stream comes when the writer closes its end of the pipe. Without this loop a
    // writer facing a full pipe would stay blocked in write() and the join after it would not
    // return. On a stream already read to its end the loop stops at once.
    while (std::fgetc(file) != EOF) {
    }
}

// A pipe cannot seek and hands its bytes over in pieces of its own size: a
// design larger than a window reads through one as through a file, and its
// errors bear the name that the reader was given.
TEST(DesignLoader, ReadsADesignThroughAPipe)
{
    std::string blocks;
    constexpr int BLOCKS = 10000;
    for (int block = 0; block < BLOCKS; ++block) {
        blocks += "{\"instance\": \"top/b" + std::to_string(block) +
                  "\", \"top_level_kind\": 8292,\n \"description\": \"" + std::string(60, 'x') +
                  "\"},\n";
    }
    const std::string good = "{\"format_version\": 1,\n\"blocks\": [\n" + blocks +
                             "{\"instance\": \"last\", \"top_level_kind\": 8809}]}\n";
    // Guards the setup, since a text that fits in the window would not exercise refilling it from
    // the pipe.
    ASSERT_GT(good.size(), JSON_OBJECT_STREAM::DEFAULT_WINDOW * 2);
    // The last block is empty, so the error comes at the very end: a reader has to get through the
    // whole pipe to meet it.
    const std::string bad = "{\"format_version\": 1,\n\"blocks\": [\n" + blocks + "{}]}\n";
    // A pipe's blocks wait for the version that comes after them.
    const std::string late = "{\n\"blocks\": [\n" + blocks +
                             "{\"instance\": \"last\", \"top_level_kind\": 8809}],\n"
                             "\"format_version\": 1}\n";
    // Not past the bytes that are held for it: the same, held in less.
    const std::string held_too_long = late;
    // Pointers rather than copies, because the branches below compare them with the addresses of
    // the four texts.
    for (const std::string* const text : {&good, &bad, &late, &held_too_long}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // Owns the read end: closing the stream also closes ends[0]. The write end belongs to the
        // thread, which closes it when it is done.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fdopen(ends[0], "rb"),
                                                                   &std::fclose);
        // Must come before the thread starts. A failed assertion returns from the test, and
        // destroying a thread that is still joinable ends the whole program.
        ASSERT_TRUE(file);
        // Small writes, so that the reader meets short reads.
        std::thread writer([&text, end = ends[1]] {
            for (std::size_t at = 0; at < text->size();) {
                const ssize_t written =
                    write(end, text->data() + at, std::min<std::size_t>(4093, text->size() - at));
                if (written <= 0) {
                    break;
                }
                // write() may take fewer bytes than it was offered, so the position moves by what
                // was really written.
                at += static_cast<std::size_t>(written);
            }
            // This gives the reader its end of file. With the write end left open, both the reader
            // and continue_reading() would wait for more bytes.
            close(end);
        });
        try {
            if (text == &held_too_long) {
                JSON_INPUT input(file.get());
                // The last argument caps the bytes held while the version is still unknown: 64 <<
                // 10 is 65,536, and the 10,000 blocks before the version take far more.
                DESIGN_READER reader(input, "<stdin>", JSON_OBJECT_STREAM::DEFAULT_WINDOW,
                                     std::size_t(64) << 10);
                // The version stands after the blocks and a pipe cannot go back, so reading the
                // head means holding the blocks. Here that must run into the cap and throw.
                reader.read_head();
                ADD_FAILURE() << "held all the blocks";
                // This path skips the common end of the loop with continue, so it has to drain the
                // pipe and join the thread itself, in that order.
                continue_reading(file.get());
                writer.join();
                continue;
            }
            const DESIGN design = read_design(file.get(), "<stdin>");
            // The bad text must have thrown by now; arriving here with it is a failure.
            EXPECT_TRUE(text == &good || text == &late);
            EXPECT_EQ(design.m_blocks.size(), BLOCKS + 1U);
            // An if instead of an assertion: returning from the test here would destroy the thread
            // before it is joined.
            if (design.m_blocks.size() == BLOCKS + 1U) {
                EXPECT_EQ(design.m_blocks[BLOCKS - 1].m_instance,
                          "top/b" + std::to_string(BLOCKS - 1));
                EXPECT_EQ(design.m_blocks[BLOCKS].m_class, ELEMENT_CLASS::ZEB);
            }
        } catch (const DESIGN_ERROR& error) {
            EXPECT_EQ(error.file(), "<stdin>");
            if (text == &held_too_long) {
                EXPECT_NE(error.problem().find("first 64 KiB of blocks of a design read from a "
                                               "pipe"),
                          std::string::npos)
                    << error.what();
                // The reader gave up after about 64 KiB of a text of more than a megabyte, so the
                // writer is likely to be blocked and has to be drained before the join.
                continue_reading(file.get());
                writer.join();
                continue;
            }
            EXPECT_EQ(text, &bad) << error.what();
            EXPECT_EQ(error.pointer(), "/blocks/" + std::to_string(BLOCKS));
            EXPECT_EQ(error.line(), 3U + 2U * BLOCKS) << error.what();
        }
        // The shared end of a round, reached after a successful read and after the expected error
        // alike. Draining comes first, because a join with bytes still waiting could block for
        // good.
        continue_reading(file.get());
        writer.join();
    }
}

// Keys are unique however many a map holds.
TEST(DesignLoader, FindsADuplicateKeyInALargeMap)
{
    // Ends in a comma and a space, so each use below has to add one last member to make valid
    // JSON.
    std::string attributes;
    for (int kind = 0; kind < 5000; ++kind) {
        attributes += "\"" + std::to_string(kind) + "\": \"v\", ";
    }
    // The counterpart without a duplicate: kinds 0 to 4999 and the added 5000 make 5001 entries,
    // which shows that the size alone is not refused.
    EXPECT_EQ(parse(one_block("\"kind_attributes\": {" + attributes + "\"5000\": \"v\"}"))
                  .m_blocks.at(0)
                  .m_top_level.rare_fields()
                  .m_kind_attributes.size(),
              5001U);
    try {
        // Keys of this map are compared as integers: "0017" is 17, which the loop has already
        // given. The pointer and the message still quote the key as it was spelled.
        parse(one_block("\"kind_attributes\": {" + attributes + "\"0017\": \"v\"}"));
        ADD_FAILURE() << "accepted";
    } catch (const DESIGN_ERROR& error) {
        EXPECT_EQ(error.pointer(), "/blocks/0/kind_attributes/0017");
        EXPECT_EQ(error.problem(), "duplicate key \"0017\": each may be given once");
    }
}

// However the design's member is written, its blocks come one at a time:
// the reader has read little of the file when it hands over the first.
TEST(DesignLoader, StreamsTheBlocksHoweverTheirKeyIsWritten)
{
    // The same name in plain letters, with one letter escaped and with every letter escaped. The
    // doubled backslashes leave the escapes for the JSON parser to decode, so a reader that
    // compares raw bytes would miss the second and third.
    for (const char* const key :
         {"blocks", "bl\\u006fcks", "\\u0062\\u006c\\u006f\\u0063\\u006b\\u0073"}) {
        SCOPED_TRACE(key);
        std::string text = std::string("{\"format_version\": 1, \"") + key + "\": [";
        constexpr int BLOCKS = 20000;
        for (int block = 0; block < BLOCKS; ++block) {
            text += (block == 0 ? "" : ",") + std::string("{\"instance\": \"b") +
                    std::to_string(block) + "\", \"top_level_kind\": 8292}";
        }
        text += "]}";
        // The stream reads straight from the string's buffer, so the text must not change from
        // here on. Being declared later, the stream is closed before the string is destroyed.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
            fmemopen(text.data(), text.size(), "rb"), &std::fclose);
        ASSERT_TRUE(file);
        JSON_INPUT input(file.get());
        DESIGN_READER reader(input, "design.json", 4096);
        ASSERT_TRUE(reader.next_block());
        // The stream's position tells how much the reader has taken. The limit is four windows of
        // 4096 bytes, against a text of more than 800,000, so a reader that loads the whole array
        // first fails here.
        EXPECT_LT(std::ftell(file.get()), 16 * 1024) << "of " << text.size() << " bytes";
        // Starts at one for the block already taken above; the loop then counts the rest until
        // next_block() yields nothing.
        int blocks = 1;
        while (reader.next_block()) {
            ++blocks;
        }
        EXPECT_EQ(blocks, BLOCKS);
    }
}

// Whatever a design echoes goes out readable: cut short, and with no
// control character that a terminal would obey.
TEST(DesignLoader, EchoesTheFileCutAndEscaped)
{
    // 100 << 10 is 102,400 characters, far beyond the 400 bytes that a whole message may take.
    const std::string long_key(100 << 10, 'k');
    const std::string esc_class = "\x1b[2J\x1b]0;x\x07";
    // Four ways for a text to reach a message: an unknown field name, an unknown class whose
    // escapes decode to control characters, an instance given twice, and a key holding raw control
    // bytes.
    for (const std::string& json :
         {one_block("\"" + long_key + "\": 1"), one_block("\"class\": \"\\u001b[2J\\u009b\""),
          HEAD + "{\"instance\": \"a" + long_key +
              "\", \"top_level_kind\": 8292},"
              "{\"instance\": \"a" +
              long_key + "\", \"top_level_kind\": 8292}]}",
          one_block("\"kind_attributes\": {\"" + esc_class + "\": \"x\"}")}) {
        try {
            parse(json);
            ADD_FAILURE() << "accepted";
        } catch (const DESIGN_ERROR& error) {
            const std::string what = error.what();
            SCOPED_TRACE(what);
            EXPECT_LT(what.size(), 400U);
            for (const char c : what) {
                // The cast matters where char is signed: bytes of UTF-8 from 0x80 up would be
                // negative there and count as below 0x20. Newlines are refused as well, so the
                // message stays on one line.
                EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F);
            }
            // U+009B is encoded as the two bytes C2 9B, both above 0x7F, so the byte check in the
            // loop cannot notice it and the pair is searched for.
            EXPECT_EQ(what.find("\xc2\x9b"), std::string::npos) << "a C1 control";
        }
    }
}

// One refused text with the error it must give. The name becomes part of the test's name, so it
// must be unique and made of letters, digits and underscores.
struct BAD_INPUT
{
    const char* m_name;
    std::string m_json;
    // Empty when the text is malformed JSON, so that no value can be pointed at. An empty string
    // is something else: it is the pointer to the root, used for a field missing from the design
    // itself.
    std::optional<std::string> m_pointer;
    std::size_t m_line;
    // A part of the problem text, not the whole, so a row can stop where the rest does not matter,
    // such as before a long list of accepted fields.
    const char* m_problem;
};

// Names the case, rather than its bytes, in the test's name.
void PrintTo(const BAD_INPUT& input, std::ostream* out)
{
    *out << input.m_name;
}

// Adds nothing to its base; it ties the table and the test together and sets the type of the
// parameter.
class DesignLoaderBadInput : public testing::TestWithParam<BAD_INPUT>
{};

TEST_P(DesignLoaderBadInput, NamesThePointerLineAndWhatWasExpected)
{
    const BAD_INPUT& input = GetParam();
    try {
        parse(input.m_json);
        FAIL() << "accepted";
    } catch (const DESIGN_ERROR& error) {
        EXPECT_EQ(error.file(), "design.json");
        EXPECT_EQ(error.pointer(), input.m_pointer) << error.what();
        EXPECT_EQ(error.line(), input.m_line) << error.what();
        EXPECT_NE(error.problem().find(input.m_problem), std::string::npos) << error.what();
        // The separate problem text must also appear within what(), so a caller that prints what()
        // alone still shows it.
        EXPECT_NE(std::string(error.what()).find(error.problem()), std::string::npos);
    }
}

// A row's line follows from the newlines in its text, and a column counts from 1 within that line.
// In bracket_mismatch the second line has a space, the 12 characters of the quoted name, a colon,
// a space and '[', which makes 16, so the stray '}' is at column 17. Pointers escape a slash in a
// key as ~1, so the key a/b appears as a~1b. The function at the end names each test after its
// row.
INSTANTIATE_TEST_SUITE_P(
    Table, DesignLoaderBadInput,
    testing::Values(
        BAD_INPUT{"empty", "", std::nullopt, 1, "malformed JSON"},
        BAD_INPUT{"not_json", "{\"format_version\": 1,\n \"blocks\": [,]}", std::nullopt, 2,
                  "malformed JSON at column"},
        BAD_INPUT{"bad_literal", HEAD + "{\"instance\": \"a\",\n\"top_level_kind\": tru}]}",
                  std::nullopt, 2, "malformed JSON"},
        BAD_INPUT{"trailing", "{\"format_version\": 1, \"blocks\": []}\n{}", std::nullopt, 2,
                  "malformed JSON"},
        BAD_INPUT{"unclosed", HEAD + "{\"instance\": \"a\"", std::nullopt, 1, "malformed JSON"},
        BAD_INPUT{"root_array", "[]", "", 1, "expected the design, an object"},
        BAD_INPUT{"no_version", "{\"blocks\": []}", "", 1,
                  "missing required field \"format_version\""},
        BAD_INPUT{"no_blocks", "{\"format_version\": 1}", "", 1,
                  "missing required field \"blocks\""},
        BAD_INPUT{"version_4", "{\"format_version\": 4, \"blocks\": []}", "/format_version", 1,
                  "unsupported format version 4: expected 1 to 3"},
        BAD_INPUT{"version_0", "{\"format_version\": 0, \"blocks\": []}", "/format_version", 1,
                  "unsupported format version 0: expected 1 to 3"},
        BAD_INPUT{"units_in_version_1",
                  "{\"format_version\": 1, \"units\": {\"power\": \"W\"}, \"blocks\": []}",
                  "/units", 1, "\"units\" needs format version 2; the file gives 1"},
        // The units are named where they are, whichever comes first.
        BAD_INPUT{"units_before_a_version_that_refuses_them",
                  "{\"units\": {\"power\": \"W\"},\n \"format_version\": 1, \"blocks\": []}",
                  "/units", 1, "\"units\" needs format version 2; the file gives 1"},
        BAD_INPUT{"units_after_the_blocks_in_version_1",
                  "{\"format_version\": 1, \"blocks\": [],\n \"units\": {\"power\": \"W\"}}",
                  "/units", 2, "\"units\" needs format version 2; the file gives 1"},
        BAD_INPUT{"rail_names_in_version_2",
                  "{\"format_version\": 2, \"rail_names\": {\"3030\": \"V\"}, \"blocks\": []}",
                  "/rail_names", 1, "\"rail_names\" needs format version 3; the file gives 2"},
        BAD_INPUT{"rail_name_of_no_rail",
                  "{\"format_version\": 3, \"rail_names\": {\"VCC\": \"V\"}, \"blocks\": []}",
                  "/rail_names/VCC", 1, "expected "},
        BAD_INPUT{"rail_name_not_a_text",
                  "{\"format_version\": 3, \"rail_names\": {\"3030\": 1}, \"blocks\": []}",
                  "/rail_names/3030", 1, "expected "},
        BAD_INPUT{"units_without_a_version", "{\"units\": {\"power\": \"W\"}, \"blocks\": []}", "",
                  1, "missing required field \"format_version\""},
        BAD_INPUT{"unknown_power_unit",
                  "{\"format_version\": 2, \"units\": {\"power\": \"kW\"}, \"blocks\": []}",
                  "/units/power", 1, "unknown power unit \"kW\"; expected one of: W, mW, uW, nW"},
        BAD_INPUT{"unknown_voltage_unit",
                  "{\"format_version\": 2, \"units\": {\"voltage\": \"\\u001b\"}, "
                  "\"blocks\": []}",
                  "/units/voltage", 1,
                  "unknown voltage unit \"\\u001B\"; expected one of: V, mV, uV"},
        BAD_INPUT{"unknown_units_field",
                  "{\"format_version\": 2, \"units\": {\"energy\": \"J\"}, \"blocks\": []}",
                  "/units/energy", 1, "unknown field \"energy\""},
        BAD_INPUT{"units_string", "{\"format_version\": 2, \"units\": \"W\", \"blocks\": []}",
                  "/units", 1, "expected the units, an object, found a string"},
        BAD_INPUT{"unknown_root_field", "{\"format_version\": 1, \"block\": []}", "/block", 1,
                  "unknown field \"block\" (did you mean \"blocks\"?); expected one of: "
                  "format_version, blocks, description, units, rail_names"},
        BAD_INPUT{"misspelt_block_field",
                  HEAD + "{\"instance\": \"a\",\n\"top_level_knd\": 8292}]}",
                  "/blocks/0/top_level_knd", 2,
                  "unknown field \"top_level_knd\" (did you mean \"top_level_kind\"?); expected "
                  "one of: instance, top_level_kind, class, "},
        BAD_INPUT{"misspelt_class",
                  HEAD + "{\"instance\": \"a\", \"top_level_kind\": 8292, \"class\": "
                         "\"PE_KV_ZEEB\"}]}",
                  "/blocks/0/class", 1,
                  "unknown element class \"PE_KV_ZEEB\" (did you mean \"PE_KV_ZEB\"?); expected "
                  "one of: PE_KV_VOSKA3, PE_KV_ZEB, PE_KV_DUV"},
        BAD_INPUT{"power_unit_in_the_wrong_case",
                  "{\"format_version\": 2, \"units\": {\"power\": \"mw\"}, \"blocks\": []}",
                  "/units/power", 1,
                  "unknown power unit \"mw\" (did you mean \"mW\"?); expected one of: W, mW, uW, "
                  "nW"},
        BAD_INPUT{"duplicate_field", "{\"format_version\": 1, \"blocks\": [], \"blocks\": []}",
                  "/blocks", 1, "duplicate field \"blocks\""},
        BAD_INPUT{"blocks_object", "{\"format_version\": 1, \"blocks\": {}}", "/blocks", 1,
                  "expected an array of blocks, found an object"},
        BAD_INPUT{"no_instance", HEAD + "\n{\"top_level_kind\": 8292}]}", "/blocks/0", 2,
                  "missing required field \"instance\""},
        BAD_INPUT{"kind_string", HEAD + "{\"instance\": \"a\", \"top_level_kind\": \"8292\"}]}",
                  "/blocks/0/top_level_kind", 1,
                  "expected an integer from -2147483648 to 2147483647, found a string"},
        BAD_INPUT{"kind_fraction", HEAD + "{\"instance\": \"a\", \"top_level_kind\": 8292.5}]}",
                  "/blocks/0/top_level_kind", 1, "expected an integer"},
        BAD_INPUT{"kind_too_big", HEAD + "{\"instance\": \"a\", \"top_level_kind\": 2147483648}]}",
                  "/blocks/0/top_level_kind", 1, "number out of range"},
        BAD_INPUT{"kind_huge",
                  HEAD + "{\"instance\": \"a\", \"top_level_kind\": -99999999999999999999}]}",
                  "/blocks/0/top_level_kind", 1, "number out of range"},
        BAD_INPUT{"unmodelled_kind", HEAD + "{\"instance\": \"a\", \"top_level_kind\": 8293}]}",
                  "/blocks/0/top_level_kind", 1, "no element class models top-level kind 8293"},
        BAD_INPUT{"unknown_class",
                  HEAD + "{\"instance\": \"a\", \"top_level_kind\": 8292, \"class\": \"PE_KV\"}]}",
                  "/blocks/0/class", 1, "unknown element class \"PE_KV\""},
        BAD_INPUT{"duplicate_instance",
                  HEAD + "{\"instance\": \"a\", \"top_level_kind\": 8292},\n"
                         "{\"instance\": \"a\", \"top_level_kind\": 8809}]}",
                  "/blocks/1/instance", 2, "duplicate instance \"a\""},
        // A path too long to be kept whole is still told apart from others.
        BAD_INPUT{"duplicate_long_instance",
                  HEAD + "{\"instance\": \"" + std::string(300, 'p') +
                      "\", \"top_level_kind\": 8292},\n"
                      "{\"instance\": \"" +
                      std::string(300, 'p') + "\", \"top_level_kind\": 8809}]}",
                  "/blocks/1/instance", 2, "duplicate instance \"pppp"},
        BAD_INPUT{"sub_block_without_kind", one_block("\"sub_blocks\": [{}]"),
                  "/blocks/0/sub_blocks/0", 1, "missing required field \"kind\""},
        BAD_INPUT{"kind_on_top_level", one_block("\"top_level\": {\"kind\": 8292}"),
                  "/blocks/0/top_level/kind", 1, "unknown field \"kind\" in the top-level element"},
        BAD_INPUT{"field_not_shared",
                  one_block("\"defaults\": {\"port_attr_map\": {\"ports\": []}}"),
                  "/blocks/0/defaults/port_attr_map", 1,
                  "unknown field \"port_attr_map\" in the block's defaults"},
        BAD_INPUT{"used_number", one_block("\"top_level\": {\"used\": 1}"),
                  "/blocks/0/top_level/used", 1, "expected true or false, found 1"},
        BAD_INPUT{"rail_key", one_block("\"top_level\": {\"supplies\": {\"VCC\": 800}}"),
                  "/blocks/0/top_level/supplies/VCC", 1, "expected a key that is an integer"},
        BAD_INPUT{"rail_key_range", one_block("\"top_level\": {\"power\": {\"4294967296\": 1}}"),
                  "/blocks/0/top_level/power/4294967296", 1, "number out of range"},
        BAD_INPUT{"duplicate_rail",
                  one_block("\"top_level\": {\"supplies\": {\"3030\": 800, \"3030\": 900}}"),
                  "/blocks/0/top_level/supplies/3030", 1, "duplicate key \"3030\""},
        BAD_INPUT{"duplicate_kind_spelled_apart",
                  one_block("\"kind_attributes\": {\"7\": \"a\", \"07\": \"b\"}"),
                  "/blocks/0/kind_attributes/07", 1, "duplicate key \"07\""},
        BAD_INPUT{"duplicate_attribute",
                  one_block("\"attributes\": {\"a/b\": \"1\", \"a/b\": \"2\"}"),
                  "/blocks/0/attributes/a~1b", 1, "duplicate key \"a/b\""},
        BAD_INPUT{"attribute_number", one_block("\"attributes\": {\"bti_protected\": true}"),
                  "/blocks/0/attributes/bti_protected", 1, "expected a string, found true"},
        BAD_INPUT{"power_overflow", one_block("\"top_level\": {\"power\": {\"3030\": 1e400}}"),
                  "/blocks/0/top_level/power/3030", 1,
                  "number out of range: expected a finite number"},
        // Too small a number is as out of range as too large a one.
        BAD_INPUT{"power_underflow", one_block("\"top_level\": {\"power\": {\"3030\": 1e-400}}"),
                  "/blocks/0/top_level/power/3030", 1,
                  "number out of range: expected a finite number"},
        BAD_INPUT{"value_below_float",
                  one_block("\"top_level\": {\"base_vexo\": {\"values\": {\"x\": 1e-50}}}"),
                  "/blocks/0/top_level/base_vexo/values/x", 1, "number out of range"},
        BAD_INPUT{"value_just_beyond_float",
                  one_block("\"top_level\": {\"base_vexo\": {\"values\": {\"x\": 3.4028236e38}}}"),
                  "/blocks/0/top_level/base_vexo/values/x", 1, "number out of range"},
        BAD_INPUT{"value_beyond_float",
                  one_block("\"top_level\": {\"base_vexo\": {\"values\": {\"x\": -1e39}}}"),
                  "/blocks/0/top_level/base_vexo/values/x", 1, "number out of range"},
        BAD_INPUT{"port_without_attributes",
                  one_block("\"sub_blocks\": [{\"kind\": 8332, \"port_attr_map\": "
                            "{\"ports\": [{\"kind\": 1}]}}]"),
                  "/blocks/0/sub_blocks/0/port_attr_map/ports/0", 1,
                  "missing required field \"attributes\""},
        BAD_INPUT{"port_attribute_text",
                  one_block("\"sub_blocks\": [{\"kind\": 8332, \"port_attr_map\": "
                            "{\"ports\": [{\"kind\": 1, \"attributes\": [\"9101\"]}]}}]"),
                  "/blocks/0/sub_blocks/0/port_attr_map/ports/0/attributes/0", 1,
                  "expected an integer"},
        BAD_INPUT{"map_without_ports",
                  one_block("\"sub_blocks\": [{\"kind\": 8332, \"port_attr_map\": {}}]"),
                  "/blocks/0/sub_blocks/0/port_attr_map", 1, "missing required field \"ports\""},
        BAD_INPUT{"no_comma_between_members", "{\"format_version\": 1\n\"blocks\": []}",
                  std::nullopt, 2,
                  "malformed JSON at column 1: expected ',' or '}' after a member"},
        BAD_INPUT{"no_comma_between_blocks",
                  HEAD + "{\"instance\": \"a\", \"top_level_kind\": 8292}\n"
                         "{\"instance\": \"b\", \"top_level_kind\": 8292}]}",
                  std::nullopt, 2,
                  "malformed JSON at column 1: expected ',' or ']' after an array element, "
                  "found '{'"},
        BAD_INPUT{"blocks_unclosed", HEAD + "{\"instance\": \"a\", \"top_level_kind\": 8292},\n",
                  std::nullopt, 2, "the text ends where a value was expected"},
        BAD_INPUT{"bracket_mismatch", HEAD + "{\"instance\": \"a\",\n \"sub_blocks\": [}]}",
                  std::nullopt, 2, "malformed JSON at column 17: expected a value, found '}'"},
        BAD_INPUT{"string_unclosed", HEAD + "{\"instance\": \"a}]}", std::nullopt, 1,
                  "the text ends inside a string"},
        BAD_INPUT{"member_name_not_string", "{format_version: 1}", std::nullopt, 1,
                  "malformed JSON at column 2: expected a member name, a string"},
        // The version says how to read the blocks: after them it is out of
        // place, and without it the blocks are read no further.
        // A version after the blocks is read first, and fails first.
        BAD_INPUT{"blocks_first_of_an_unsupported_version",
                  "{\"blocks\": [{\"x\": 1}],\n \"format_version\": 4}", "/format_version", 2,
                  "unsupported format version 4"},
        // Read first, it leaves the blocks' faults where they are.
        BAD_INPUT{"version_after_blocks_and_description",
                  "{\"description\": \"d\",\n\"blocks\": [{\"instance\": \"a\", "
                  "\"top_level_kind\": 8292},\n{\"x\": 1}],\n\"format_version\": 2}",
                  "/blocks/1/x", 3, "unknown field \"x\""},
        BAD_INPUT{"blocks_without_version",
                  "{\"blocks\": [{\"instance\": \"a\", \"top_level_kind\": 8292}],\n"
                  "\"description\": \"d\"}",
                  "", 1, "missing required field \"format_version\""},
        BAD_INPUT{"blocks_twice", "{\"format_version\": 1, \"blocks\": [],\n \"blocks\": []}",
                  "/blocks", 2, "duplicate field \"blocks\""},
        BAD_INPUT{"invalid_utf8", HEAD + "{\"instance\": \"\xff\", \"top_level_kind\": 8292}]}",
                  std::nullopt, 1, "malformed JSON"},
        BAD_INPUT{"control_in_string",
                  HEAD + "{\"instance\": \"a\tb\", \"top_level_kind\": 8292}]}", std::nullopt, 1,
                  "malformed JSON"},
        BAD_INPUT{"unknown_base_vexo_field",
                  one_block("\"top_level\": {\"base_vexo\": {\"ok\": 1}}"),
                  "/blocks/0/top_level/base_vexo/ok", 1, "unknown field \"ok\""}),
    [](const testing::TestParamInfo<BAD_INPUT>& info) { return std::string(info.param.m_name); });

} // namespace
} // namespace pe_kv_host
