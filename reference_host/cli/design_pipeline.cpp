#include "reference_host/cli/design_pipeline.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <tbb/enumerable_thread_specific.h>
#include <tbb/global_control.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include "reference_host/cli/out_of_memory.h"
#include "reference_host/design/block_text_reader.h"
#include "reference_host/design/design_error.h"
#include "reference_host/design/design_file.h"
#include "reference_host/design/design_instances.h"
#include "reference_host/flow/chunk_run.h"
#include "reference_host/flow/earliest_stop.h"
#include "reference_host/flow/progress_meter.h"
#include "reference_host/report/report_body.h"
#include "reference_host/report/report_builder.h"
#include "reference_host/report/report_writer.h"

namespace pe_kv_host {

namespace {

// A run of whole blocks of the design, as it goes through the stages.
struct CHUNK
{
    explicit CHUNK(std::size_t text_memory_limit) : m_text(text_memory_limit) {}

    // Cut out of the file; dropped once numbered.
    std::vector<BLOCK_TEXT> m_texts;
    // A design error that the file gives after these blocks.
    std::exception_ptr m_cut_error;
    // The blocks read, up to the first that fails, and why it fails.
    DESIGN m_design;
    std::exception_ptr m_read_error;
    // The engine's number of the chunk's first element.
    int m_first_id = 1;
    std::size_t m_element_count = 0;
    // Once run: the records of its blocks, none when the run was cut short.
    std::optional<std::vector<BLOCK_RECORDS>> m_records;
    CHUNK_TEXT m_text;
};

using CHUNK_POINTER = std::shared_ptr<CHUNK>;

} // namespace

void DESIGN_PIPELINE::run(DESIGN_FILE& design, const REPORT_WRITER& writer, REPORT_BUILDER& builder,
                          REPORT_BODY& body) const
{
    const std::string& file_name = design.name();
    const std::string& blocks_key = design.reader().blocks_key();
    EARLIEST_STOP stop;
    // A stage that fails gives the run up: the others end the chunks that
    // they have begun as soon as they may.
    const auto stage = [&stop](const char* phase, auto&& step) {
        try {
            return in_phase(phase, step);
        } catch (...) {
            stop.cancel();
            throw;
        }
    };
    tbb::enumerable_thread_specific<BLOCK_TEXT_READER> readers(std::cref(file_name),
                                                               std::cref(blocks_key));
    DESIGN_INSTANCES instances(file_name, blocks_key);
    PROGRESS_METER* const progress = m_options.m_progress;
    if (progress != nullptr) {
        progress->phase("running the design, elements", 0);
    }
    bool cut_all = false;
    int next_id = 1;
    const auto cut = [&](tbb::flow_control& control) -> CHUNK_POINTER {
        if (cut_all) {
            control.stop();
            return nullptr;
        }
        auto chunk = std::make_shared<CHUNK>(m_options.m_text_memory_limit);
        stage(READING_THE_DESIGN, [&] {
            std::size_t bytes = 0;
            try {
                while (bytes < m_options.m_chunk_bytes) {
                    std::optional<BLOCK_TEXT> text = design.next_block_text();
                    if (!text) {
                        cut_all = true;
                        break;
                    }
                    bytes += text->m_text.size();
                    chunk->m_texts.push_back(std::move(*text));
                }
            } catch (const DESIGN_ERROR&) {
                // Its turn comes after the blocks before it.
                chunk->m_cut_error = std::current_exception();
                cut_all = true;
            }
        });
        if (chunk->m_texts.empty() && !chunk->m_cut_error) {
            control.stop();
            return nullptr;
        }
        return chunk;
    };
    const auto read = [&](CHUNK_POINTER chunk) {
        stage(READING_THE_DESIGN, [&] {
            BLOCK_TEXT_READER& reader = readers.local();
            chunk->m_design.m_blocks.reserve(chunk->m_texts.size());
            for (const BLOCK_TEXT& text : chunk->m_texts) {
                try {
                    chunk->m_design.m_blocks.push_back(reader.read(text));
                } catch (const DESIGN_ERROR&) {
                    chunk->m_read_error = std::current_exception();
                    break;
                }
            }
        });
        return chunk;
    };
    const auto number = [&](CHUNK_POINTER chunk) {
        stage(READING_THE_DESIGN, [&] {
            const std::vector<DESIGN_BLOCK>& blocks = chunk->m_design.m_blocks;
            for (std::size_t index = 0; index < blocks.size(); ++index) {
                instances.add(blocks[index], chunk->m_texts[index]);
                chunk->m_element_count += blocks[index].element_count();
            }
            if (chunk->m_read_error) {
                std::rethrow_exception(chunk->m_read_error);
            }
            if (chunk->m_cut_error) {
                std::rethrow_exception(chunk->m_cut_error);
            }
            chunk->m_texts.clear();
            chunk->m_texts.shrink_to_fit();
            chunk->m_first_id = next_id;
            next_id += static_cast<int>(chunk->m_element_count);
        });
        return chunk;
    };
    const bool keep_going = m_options.m_keep_going;
    const auto run_and_lay_out = [&](CHUNK_POINTER chunk) {
        stage(RUNNING_THE_FLOW, [&] {
            chunk->m_records = run_chunk(chunk->m_design, chunk->m_first_id, keep_going, stop);
            // The design's data goes as soon as its blocks have run.
            chunk->m_design = DESIGN();
        });
        // Once an internal error stops the run, nothing more is reported.
        if (chunk->m_records && !stop.stopped()) {
            stage(WRITING_THE_REPORT, [&] {
                BLOCK_LIST blocks;
                blocks.reserve(chunk->m_records->size());
                for (const BLOCK_RECORDS& block : *chunk->m_records) {
                    blocks.push_back(&block);
                }
                writer.lay_out(blocks, chunk->m_text);
            });
        }
        return chunk;
    };
    const auto take = [&](CHUNK_POINTER chunk) {
        if (!chunk->m_records || stop.stopped()) {
            return;
        }
        stage(WRITING_THE_REPORT, [&] {
            body.add(chunk->m_text);
            for (BLOCK_RECORDS& block : *chunk->m_records) {
                builder.begin_block(std::move(block.m_instance), block.m_class,
                                    block.m_elements.size());
                for (ELEMENT_RECORD& record : block.m_elements) {
                    builder.add(std::move(record));
                }
            }
        });
        if (progress != nullptr) {
            for (std::size_t element = 0; element < chunk->m_element_count; ++element) {
                progress->step();
            }
        }
    };
    const PIPELINE_PLAN& plan = m_options.m_plan;
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, plan.m_threads);
    tbb::task_arena arena(static_cast<int>(plan.m_threads));
    using tbb::filter_mode;
    in_phase(RUNNING_THE_FLOW, [&] {
        arena.execute([&] {
            tbb::parallel_pipeline(
                plan.m_chunks,
                tbb::make_filter<void, CHUNK_POINTER>(filter_mode::serial_in_order, cut) &
                    tbb::make_filter<CHUNK_POINTER, CHUNK_POINTER>(filter_mode::parallel, read) &
                    tbb::make_filter<CHUNK_POINTER, CHUNK_POINTER>(filter_mode::serial_in_order,
                                                                   number) &
                    tbb::make_filter<CHUNK_POINTER, CHUNK_POINTER>(filter_mode::parallel,
                                                                   run_and_lay_out) &
                    tbb::make_filter<CHUNK_POINTER, void>(filter_mode::serial_in_order, take));
        });
    });
    if (std::optional<FLOW_STOPPED> stopped = stop.take()) {
        throw std::move(*stopped);
    }
}

} // namespace pe_kv_host
