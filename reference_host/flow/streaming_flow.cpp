#include "reference_host/flow/streaming_flow.h"

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include <sched.h>

#include "reference_host/flow/earliest_stop.h"
#include "reference_host/flow/flow_run.h"
#include "reference_host/flow/flow_stopped.h"
#include "reference_host/flow/progress_meter.h"
#include "reference_host/flow/work_threads.h"

namespace pe_kv_host {

namespace {

// Groups the blocks of a design into chunks, in order.
class CHUNK_READER
{
public:
    CHUNK_READER(const STREAMING_FLOW::NEXT_BLOCK& next_block, std::size_t chunk_elements)
        : m_next_block(next_block), m_chunk_elements(chunk_elements)
    {}

    // The next chunk, or null after the last block.
    std::unique_ptr<FLOW_CHUNK> next()
    {
        auto chunk = std::make_unique<FLOW_CHUNK>();
        chunk->m_first_id = m_next_id;
        while (!m_ended &&
               (chunk->m_element_count < m_chunk_elements || chunk->m_design.m_blocks.empty())) {
            std::optional<DESIGN_BLOCK> block = m_next_block();
            if (!block) {
                m_ended = true;
                break;
            }
            chunk->m_element_count += block->element_count();
            chunk->m_design.m_blocks.push_back(std::move(*block));
        }
        if (chunk->m_design.m_blocks.empty()) {
            return nullptr;
        }
        m_next_id += static_cast<int>(chunk->m_element_count);
        return chunk;
    }

private:
    const STREAMING_FLOW::NEXT_BLOCK& m_next_block;
    std::size_t m_chunk_elements;
    int m_next_id = 1;
    bool m_ended = false;
};

// Runs a chunk's blocks and keeps their records in it, then lets the
// consumer prepare them. False when the run was cut short, by an internal
// error that comes first or by the run being given up: the chunk then holds
// nothing to take.
bool run_chunk(FLOW_CHUNK& chunk, bool keep_going, EARLIEST_STOP& stop, CHUNK_CONSUMER& consumer)
{
    const ENGINE_FLOW::OPTIONS options{keep_going, nullptr};
    bool complete = false;
    try {
        const DESIGN_BLOCK* current = nullptr;
        complete = FLOW_RUN(chunk.m_design, options, chunk.m_first_id, &stop)
                       .run([&](const DESIGN_BLOCK& block, ELEMENT_RECORD record) {
                           if (&block != current) {
                               current = &block;
                               BLOCK_RECORDS& records = chunk.m_blocks.emplace_back();
                               records.m_instance = block.m_instance;
                               records.m_class = block.m_class;
                               records.m_elements.reserve(block.element_count());
                           }
                           chunk.m_blocks.back().m_elements.push_back(std::move(record));
                       });
    } catch (FLOW_STOPPED& stopped) {
        stop.offer(std::move(stopped));
    }
    // The design's data goes as soon as its blocks have run.
    chunk.m_design = DESIGN();
    if (!complete || stop.stopped()) {
        chunk.m_blocks.clear();
        return false;
    }
    consumer.prepare(chunk);
    return true;
}

// A chunk read and not yet taken.
struct PENDING_CHUNK
{
    std::unique_ptr<FLOW_CHUNK> m_chunk;
    // Set by the thread that runs it, read once m_ran is ready.
    std::unique_ptr<bool> m_complete = std::make_unique<bool>(false);
    std::future<void> m_ran;
};

bool is_ready(const std::future<void>& ran)
{
    return ran.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

void STREAMING_FLOW::run(const NEXT_BLOCK& next_block, CHUNK_CONSUMER& consumer) const
{
    EARLIEST_STOP stop;
    CHUNK_READER reader(next_block, m_options.m_chunk_elements);
    PROGRESS_METER* const progress = m_options.m_progress;
    if (progress != nullptr) {
        progress->phase("running the design, elements", 0);
    }
    const auto deliver = [&](FLOW_CHUNK& chunk, bool complete) {
        // Once an internal error stops the run, nothing more is reported.
        if (!complete || stop.stopped()) {
            return;
        }
        consumer.take(chunk);
        if (progress != nullptr) {
            for (std::size_t element = 0; element < chunk.m_element_count; ++element) {
                progress->step();
            }
        }
    };
    const bool keep_going = m_options.m_keep_going;
    // The chunks read and not yet taken, in order. They outlive the threads
    // that work on them.
    std::deque<PENDING_CHUNK> pending;
    std::unique_ptr<WORK_THREADS> threads;
    if (m_options.m_jobs > 1) {
        threads = std::make_unique<WORK_THREADS>(m_options.m_jobs);
        if (threads->count() == 0) {
            threads.reset();
        }
    }
    if (!threads) {
        while (std::unique_ptr<FLOW_CHUNK> chunk = reader.next()) {
            deliver(*chunk, run_chunk(*chunk, keep_going, stop, consumer));
        }
    } else {
        // Twice as many as threads, so that each has the next chunk waiting
        // while the earliest is taken, and no more, which bounds the memory.
        const std::size_t in_flight = 2 * threads->count();
        const auto deliver_first = [&] {
            PENDING_CHUNK& first = pending.front();
            first.m_ran.get();
            deliver(*first.m_chunk, *first.m_complete);
            pending.pop_front();
        };
        try {
            while (std::unique_ptr<FLOW_CHUNK> chunk = reader.next()) {
                PENDING_CHUNK& read = pending.emplace_back();
                read.m_chunk = std::move(chunk);
                read.m_ran = threads->run([&stop, &consumer, keep_going, run = read.m_chunk.get(),
                                           complete = read.m_complete.get()] {
                    *complete = run_chunk(*run, keep_going, stop, consumer);
                });
                while (!pending.empty() &&
                       (pending.size() >= in_flight || is_ready(pending.front().m_ran))) {
                    deliver_first();
                }
            }
            while (!pending.empty()) {
                deliver_first();
            }
        } catch (...) {
            // The threads end with the chunks that they have begun.
            stop.cancel();
            throw;
        }
    }
    if (std::optional<FLOW_STOPPED> stopped = stop.take()) {
        throw std::move(*stopped);
    }
}

unsigned STREAMING_FLOW::processors_available() noexcept
{
    cpu_set_t processors;
    CPU_ZERO(&processors);
    if (sched_getaffinity(0, sizeof processors, &processors) == 0) {
        const int count = CPU_COUNT(&processors);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

} // namespace pe_kv_host
