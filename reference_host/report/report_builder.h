#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reference_host/design/design.h"
#include "reference_host/flow/element_record.h"
#include "reference_host/flow/engine_flow.h"
#include "reference_host/report/long_texts.h"
#include "reference_host/report/report_model.h"
#include "reference_host/report/report_options.h"

namespace pe_kv_host {

// Builds the report model from the records of a run, taken one at a time in
// the design's order, and keeps its sums and counts up to date with each:
// a run may hand them over block by block. What it keeps besides the
// blocks' records is bounded: sums, counts, and the few blocks and elements
// that the reports list one by one.
class REPORT_BUILDER
{
public:
    // `top`: how many of the highest blocks and elements to list.
    explicit REPORT_BUILDER(std::size_t top = REPORT_OPTIONS::DEFAULT_TOP);
    // The options' top, the depth of the hierarchy, and the --instance
    // patterns to total; `listed`: how many of the highest elements to keep
    // (listed_elements of the report's format), by default as many as any
    // report lists.
    explicit REPORT_BUILDER(const REPORT_OPTIONS& options);
    REPORT_BUILDER(const REPORT_OPTIONS& options, std::size_t listed);

    void set_heading(REPORT_HEADING heading) { m_model.m_heading = std::move(heading); }
    // Hands each block, once its records are all in, to `sink` and then
    // lets its records go: the model keeps no block, and a run's memory
    // stays that of its sums and of the few elements listed. By default the
    // model keeps every block's records.
    using BLOCK_SINK = std::function<void(const REPORT_BLOCK& block)>;
    void set_block_sink(BLOCK_SINK sink) { m_sink = std::move(sink); }
    // Starts the next block; the records of its `elements` elements follow.
    void begin_block(std::string instance, ELEMENT_CLASS element_class, std::size_t elements = 0);
    // The record of the current block's next element.
    void add(ELEMENT_RECORD record);
    REPORT_MODEL finish();

private:
    RAIL_TOTAL& rail_total(std::int32_t rail);
    void count_error(const INTERNAL_ERROR_RECORD& error, int id);
    // Keeps the element among the listed ones when it ranks high enough.
    void keep_element(const REPORT_BLOCK& block, const ELEMENT_RECORD& record,
                      const POWER_TOTAL& power);
    // Takes the sums of the block last begun, which is complete.
    void close_block();
    void keep_block(BLOCK_TOTAL total);
    // The current block's instance as the model keeps it, kept once for
    // the block and the elements that share its path.
    const KEPT_TEXT& block_instance();
    // The hierarchy's nodes of `path`, from its first level down.
    const std::vector<std::size_t>& nodes_of(const std::string& path);
    // The level of that path, made at `depth` under `parent` when new.
    std::size_t level_of(std::string_view path, std::size_t depth, std::size_t parent);
    // The patterns that select an element of `block` at `path`.
    const std::vector<std::size_t>& selections_of(const std::string& block,
                                                  const std::string& path);
    void add_to_levels(const std::string& block, const std::string& path, const POWER_TOTAL& power,
                       bool internal_error);

    REPORT_MODEL m_model;
    std::size_t m_top;
    std::size_t m_listed;
    bool m_block_open = false;
    BLOCK_SINK m_sink;
    std::optional<KEPT_TEXT> m_block_instance;
    // The rails in the order first met, to be sorted at the end, and where
    // each stands: a design may have as many rails as elements.
    std::vector<RAIL_TOTAL> m_rails;
    std::unordered_map<std::int32_t, std::size_t> m_rail_at;
    // Heaps whose front is the lowest of those kept, which a higher one
    // replaces; sorted at the end.
    std::vector<BLOCK_TOTAL> m_blocks;
    std::vector<ELEMENT_ROW> m_elements;
    // The hierarchy in the order first met, its nodes by a hash of their
    // path (each told apart by the path itself, kept once); the elements of
    // a block mostly share its path, whose nodes are kept.
    std::size_t m_depth;
    std::shared_ptr<LONG_TEXTS> m_long_texts = std::make_shared<LONG_TEXTS>();
    std::vector<HIERARCHY_NODE> m_nodes;
    std::unordered_multimap<std::size_t, std::size_t> m_node_at;
    std::string m_last_path;
    std::vector<std::size_t> m_last_nodes;
    std::string m_last_selected_block;
    std::string m_last_selected_path;
    std::vector<std::size_t> m_last_selections;
    std::vector<std::string> m_patterns;
};

// Runs `design` through `flow` and builds the model of the run from the
// records as the flow hands them over, with the design's description and
// units in the heading. A flow that stops throws FLOW_STOPPED.
REPORT_MODEL report_run(const ENGINE_FLOW& flow, const DESIGN& design, std::string design_file = {},
                        std::size_t top = REPORT_OPTIONS::DEFAULT_TOP);
// The same with what the options total: the hierarchy's depth, the
// --instance patterns.
REPORT_MODEL report_run(const ENGINE_FLOW& flow, const DESIGN& design, std::string design_file,
                        const REPORT_OPTIONS& options);

} // namespace pe_kv_host
