#include "reference_host/cli/design_pipeline.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tbb/enumerable_thread_specific.h>
#include <tbb/global_control.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include "reference_host/cli/handover.h"
#include "reference_host/cli/out_of_memory.h"
#include "reference_host/design/block_text_reader.h"
#include "reference_host/design/design_error.h"
#include "reference_host/design/design_errors.h"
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

// A run of whole blocks of the design, as it goes through the stages, and
// then again for another run of blocks, whose text is laid out into the
// memory that the one before grew.
struct CHUNK
{
    explicit CHUNK(std::size_t text_memory_limit) : m_text(text_memory_limit) {}

    // What the cut leaves of the run of blocks before: the rest goes on the
    // thread that reads the chunk's blocks (start_reading()).
    void start_cutting()
    {
        m_texts.clear();
        m_cut_error = nullptr;
    }
    void start_reading()
    {
        m_design = DESIGN();
        m_read_errors.clear();
        m_first_id = 1;
        m_element_count = 0;
        m_records.reset();
        m_text.start_again();
    }

    // Cut out of the file; dropped once numbered.
    std::vector<BLOCK_TEXT> m_texts;
    // A design error that the file gives after these blocks.
    std::exception_ptr m_cut_error;
    // The blocks read, and the errors of those that fail, by their place
    // among the texts.
    DESIGN m_design;
    std::vector<std::pair<std::size_t, DESIGN_ERROR>> m_read_errors;
    // The engine's number of the chunk's first element.
    int m_first_id = 1;
    std::size_t m_element_count = 0;
    // Once run: the records of its blocks, none when the run was cut short.
    std::optional<std::vector<BLOCK_RESULT>> m_records;
    CHUNK_TEXT m_text;
};

// The chunks cut and not yet added to the report, which a run given up
// drops, and those added, kept for the cut to fill again: as many as were
// ever in flight.
class CHUNKS_IN_FLIGHT
{
public:
    explicit CHUNKS_IN_FLIGHT(std::size_t text_memory_limit)
        : m_text_memory_limit(text_memory_limit)
    {}
    CHUNKS_IN_FLIGHT(const CHUNKS_IN_FLIGHT&) = delete;
    CHUNKS_IN_FLIGHT& operator=(const CHUNKS_IN_FLIGHT&) = delete;
    // After the threads that dropped chunks.
    ~CHUNKS_IN_FLIGHT()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_chunks.clear();
        m_added.clear();
    }

    // A chunk added to the report before, or a new one.
    std::unique_ptr<CHUNK> next()
    {
        std::unique_ptr<CHUNK> chunk;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_added.empty()) {
                chunk = std::move(m_added.back());
                m_added.pop_back();
            }
        }
        if (!chunk) {
            return std::make_unique<CHUNK>(m_text_memory_limit);
        }
        chunk->start_cutting();
        return chunk;
    }

    CHUNK* add(std::unique_ptr<CHUNK> chunk)
    {
        CHUNK* const added = chunk.get();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_chunks.emplace(added, std::move(chunk));
        return added;
    }

    // The chunk is in the report: kept as it is for next(), so that what it
    // still holds goes on the thread that reads its next blocks, not on the
    // one that adds chunks to the report one after the other.
    void added_to_report(CHUNK* chunk)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_chunks.find(chunk);
        m_added.push_back(std::move(found->second));
        m_chunks.erase(found);
    }

private:
    const std::size_t m_text_memory_limit;
    std::mutex m_mutex;
    std::unordered_map<CHUNK*, std::unique_ptr<CHUNK>> m_chunks;
    std::vector<std::unique_ptr<CHUNK>> m_added;
};

// One run of the pipeline: what its stages share, and the steps of each.
class PIPELINE_RUN
{
public:
    PIPELINE_RUN(const DESIGN_PIPELINE::OPTIONS& options, DESIGN_FILE& design,
                 const REPORT_WRITER& writer, REPORT_BUILDER& builder, REPORT_BODY& body)
        : m_options(options), m_design(design), m_writer(writer), m_builder(builder), m_body(body),
          m_readers(std::cref(design.name()), std::cref(design.reader().blocks_key())),
          m_instances(design.name(), design.reader().blocks_key()),
          m_in_flight(options.m_text_memory_limit)
    {}

    // The run that the pipeline's stages serve: one at a time in a process,
    // as oneTBB's limit of threads is the process's. Set by the calling
    // thread before the pipeline starts, for the threads of its stages, which
    // may have started before; the stages keep nothing of their own, so that
    // nothing that oneTBB copies between threads need be handed over.
    static std::atomic<PIPELINE_RUN*> s_running;

    CHUNK* cut(tbb::flow_control& control);
    CHUNK* read(CHUNK* chunk);
    CHUNK* number(CHUNK* chunk);
    CHUNK* run_and_write(CHUNK* chunk);
    void add_to_report(CHUNK* chunk);

    // Once the pipeline is over, on the calling thread.
    void ended() noexcept { take_over(&m_ended); }
    EARLIEST_STOP& stop() noexcept { return m_stop; }
    // The design errors, in the file's order, once the pipeline is over.
    void throw_design_errors();

private:
    // A step of a stage on `chunk`; for a serial stage, whose steps run one
    // after the other, `serial_stage` stands for the stage (null otherwise). A step that fails
    // gives the run up: the others end the chunks that they have begun as soon as they may.
    template <class STEP>
    void step(const char* phase, const CHUNK* chunk, const char* serial_stage, STEP&& body_of_step);

    const DESIGN_PIPELINE::OPTIONS& m_options;
    DESIGN_FILE& m_design;
    const REPORT_WRITER& m_writer;
    REPORT_BUILDER& m_builder;
    REPORT_BODY& m_body;
    EARLIEST_STOP m_stop;
    tbb::enumerable_thread_specific<BLOCK_TEXT_READER> m_readers;
    DESIGN_INSTANCES m_instances;
    CHUNKS_IN_FLIGHT m_in_flight;
    // Keeps a design error in the file's order, in the number stage.
    void add_design_error(DESIGN_ERROR error);
    // The design errors kept, up to the options' m_max_errors, and how many
    // more; once the design has one, no chunk runs.
    std::vector<DESIGN_ERROR> m_design_errors;
    std::size_t m_more_design_errors = 0;
    bool m_rest_unread = false;
    std::atomic<bool> m_design_failed{false};
    bool m_cut_all = false;
    int m_next_id = 1;
    // What any step did, for the calling thread once the pipeline is over;
    // and each serial stage's steps, one after the other.
    const char m_ended = 0;
    const char m_cut_stage = 0;
    const char m_number_stage = 0;
    const char m_report_stage = 0;
};

std::atomic<PIPELINE_RUN*> PIPELINE_RUN::s_running{nullptr};

template <class STEP>
void PIPELINE_RUN::step(const char* phase, const CHUNK* chunk, const char* serial_stage,
                        STEP&& body_of_step)
{
    take_over(chunk);
    take_over(serial_stage);
    try {
        in_phase(phase, body_of_step);
    } catch (...) {
        m_stop.cancel();
        hand_over(&m_ended);
        throw;
    }
    hand_over(serial_stage);
    hand_over(chunk);
    hand_over(&m_ended);
}

CHUNK* PIPELINE_RUN::cut(tbb::flow_control& control)
{
    CHUNK* chunk = nullptr;
    step(READING_THE_DESIGN, nullptr, &m_cut_stage, [&] {
        std::unique_ptr<CHUNK> cut_chunk = m_in_flight.next();
        std::size_t bytes = 0;
        try {
            while (!m_cut_all && bytes < m_options.m_chunk_bytes) {
                std::optional<BLOCK_TEXT> text = m_design.next_block_text();
                if (!text) {
                    m_cut_all = true;
                    break;
                }
                bytes += text->m_text.size();
                cut_chunk->m_texts.push_back(std::move(*text));
            }
        } catch (const DESIGN_ERROR&) {
            // Its turn comes after the blocks before it.
            cut_chunk->m_cut_error = std::current_exception();
            m_cut_all = true;
        }
        if (!cut_chunk->m_texts.empty() || cut_chunk->m_cut_error) {
            chunk = m_in_flight.add(std::move(cut_chunk));
            hand_over(chunk);
        }
    });
    if (chunk == nullptr) {
        control.stop();
    }
    return chunk;
}

CHUNK* PIPELINE_RUN::read(CHUNK* chunk)
{
    step(READING_THE_DESIGN, chunk, nullptr, [&] {
        chunk->start_reading();
        BLOCK_TEXT_READER& reader = m_readers.local();
        chunk->m_design.m_blocks.reserve(chunk->m_texts.size());
        // Every block is read, so that each error of the design is found.
        for (std::size_t index = 0; index < chunk->m_texts.size(); ++index) {
            try {
                chunk->m_design.m_blocks.push_back(reader.read(chunk->m_texts[index]));
            } catch (const DESIGN_ERROR& error) {
                chunk->m_read_errors.emplace_back(index, error);
            }
        }
    });
    return chunk;
}

CHUNK* PIPELINE_RUN::number(CHUNK* chunk)
{
    step(READING_THE_DESIGN, chunk, &m_number_stage, [&] {
        std::vector<DESIGN_BLOCK>& blocks = chunk->m_design.m_blocks;
        auto read_error = chunk->m_read_errors.begin();
        std::size_t block = 0;
        for (std::size_t index = 0; index < chunk->m_texts.size(); ++index) {
            if (read_error != chunk->m_read_errors.end() && read_error->first == index) {
                add_design_error(std::move(read_error->second));
                ++read_error;
                continue;
            }
            try {
                m_instances.add(blocks[block], chunk->m_texts[index]);
            } catch (const DESIGN_ERROR& error) {
                add_design_error(error);
            }
            if (m_options.m_on_block) {
                m_options.m_on_block(blocks[block]);
            }
            chunk->m_element_count += blocks[block].element_count();
            ++block;
        }
        if (chunk->m_cut_error) {
            try {
                std::rethrow_exception(chunk->m_cut_error);
            } catch (const DESIGN_ERROR& error) {
                add_design_error(error);
                m_rest_unread = true;
            }
        }
        // A design with an error has no report: its blocks need not run.
        if (m_design_failed.load(std::memory_order_relaxed)) {
            chunk->m_design = DESIGN();
            chunk->m_element_count = 0;
        }
        chunk->m_texts.clear();
        chunk->m_texts.shrink_to_fit();
        chunk->m_first_id = m_next_id;
        m_next_id += static_cast<int>(chunk->m_element_count);
    });
    return chunk;
}

void PIPELINE_RUN::add_design_error(DESIGN_ERROR error)
{
    m_design_failed.store(true, std::memory_order_relaxed);
    if (m_options.m_max_errors == 0 || m_design_errors.size() < m_options.m_max_errors) {
        m_design_errors.push_back(std::move(error));
    } else {
        ++m_more_design_errors;
    }
}

void PIPELINE_RUN::throw_design_errors()
{
    if (!m_design_errors.empty()) {
        throw DESIGN_ERRORS(std::move(m_design_errors), m_more_design_errors, m_rest_unread);
    }
}

CHUNK* PIPELINE_RUN::run_and_write(CHUNK* chunk)
{
    step(RUNNING_THE_FLOW, chunk, nullptr, [&] {
        if (m_design_failed.load(std::memory_order_relaxed)) {
            return;
        }
        chunk->m_records =
            run_chunk(chunk->m_design, chunk->m_first_id, m_options.m_keep_going, m_stop);
        // The design's data goes as soon as its blocks have run.
        chunk->m_design = DESIGN();
        // Once an internal error stops the run, nothing more is reported.
        if (!chunk->m_records || m_stop.stopped()) {
            return;
        }
        in_phase(WRITING_THE_REPORT, [&] {
            BLOCK_LIST blocks;
            blocks.reserve(chunk->m_records->size());
            for (const BLOCK_RESULT& block : *chunk->m_records) {
                blocks.push_back(&block);
            }
            m_writer.write_blocks(blocks, chunk->m_text);
        });
    });
    return chunk;
}

void PIPELINE_RUN::add_to_report(CHUNK* chunk)
{
    step(WRITING_THE_REPORT, chunk, &m_report_stage, [&] {
        if (!chunk->m_records || m_stop.stopped()) {
            return;
        }
        m_body.add(chunk->m_text);
        for (BLOCK_RESULT& block : *chunk->m_records) {
            m_builder.begin_block(std::move(block.m_instance), block.m_class,
                                  block.m_elements.size());
            for (ELEMENT_RECORD& record : block.m_elements) {
                m_builder.add(std::move(record));
            }
        }
        if (m_options.m_progress != nullptr) {
            for (std::size_t element = 0; element < chunk->m_element_count; ++element) {
                m_options.m_progress->step();
            }
        }
    });
    m_in_flight.added_to_report(chunk);
}

PIPELINE_RUN& running() noexcept
{
    return *PIPELINE_RUN::s_running.load(std::memory_order_acquire);
}

} // namespace

void DESIGN_PIPELINE::run(DESIGN_FILE& design, const REPORT_WRITER& writer, REPORT_BUILDER& builder,
                          REPORT_BODY& body) const
{
    if (m_options.m_progress != nullptr) {
        m_options.m_progress->phase("running the design, elements", 0);
    }
    PIPELINE_RUN run(m_options, design, writer, builder, body);
    const PIPELINE_PLAN& plan = m_options.m_plan;
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, plan.m_threads);
    tbb::task_arena arena(static_cast<int>(plan.m_threads));
    using tbb::filter_mode;
    PIPELINE_RUN::s_running.store(&run, std::memory_order_release);
    try {
        in_phase(RUNNING_THE_FLOW, [&] {
            arena.execute([&] {
                tbb::parallel_pipeline(
                    plan.m_chunks,
                    tbb::make_filter<void, CHUNK*>(
                        filter_mode::serial_in_order,
                        [](tbb::flow_control& control) { return running().cut(control); }) &
                        tbb::make_filter<CHUNK*, CHUNK*>(
                            filter_mode::parallel,
                            [](CHUNK* chunk) { return running().read(chunk); }) &
                        tbb::make_filter<CHUNK*, CHUNK*>(
                            filter_mode::serial_in_order,
                            [](CHUNK* chunk) { return running().number(chunk); }) &
                        tbb::make_filter<CHUNK*, CHUNK*>(
                            filter_mode::parallel,
                            [](CHUNK* chunk) { return running().run_and_write(chunk); }) &
                        tbb::make_filter<CHUNK*, void>(
                            filter_mode::serial_in_order,
                            [](CHUNK* chunk) { running().add_to_report(chunk); }));
            });
        });
    } catch (...) {
        run.ended();
        PIPELINE_RUN::s_running.store(nullptr, std::memory_order_release);
        throw;
    }
    run.ended();
    PIPELINE_RUN::s_running.store(nullptr, std::memory_order_release);
    run.throw_design_errors();
    if (std::optional<FLOW_STOPPED> stopped = run.stop().earliest()) {
        throw std::move(*stopped);
    }
}

} // namespace pe_kv_host
