/*
 * Callers queue packaged tasks under one mutex, and each thread loops in work(), taking the
 * earliest and running it outside the lock. The closing flag, guarded by the same mutex, ends the
 * loops.
 */
#include "reference_host/flow/work_threads.h"

#include <new>
#include <system_error>
#include <utility>

namespace pe_kv_host {

WORK_THREADS::WORK_THREADS(unsigned count)
{
    try {
        m_threads.reserve(count);
        for (unsigned thread = 0; thread < count; ++thread) {
            m_threads.emplace_back([this] { work(); });
        }
    } catch (const std::system_error&) {
        // The threads started so far take the work.
    } catch (const std::bad_alloc&) {
    }
}

WORK_THREADS::~WORK_THREADS()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_given.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

std::future<void> WORK_THREADS::run(std::function<void()> task)
{
    std::packaged_task<void()> packaged(std::move(task));
    std::future<void> done = packaged.get_future();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(packaged));
    }
    m_given.notify_one();
    return done;
}

void WORK_THREADS::work()
{
    while (true) {
        std::packaged_task<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_given.wait(lock, [this] { return m_closing || !m_tasks.empty(); });
            // Closing alone does not end a thread: the queue must be empty too, so tasks queued
            // before the destructor ran still run.
            if (m_tasks.empty()) {
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Run without the lock, so that other tasks can be queued and taken meanwhile. What the
        // task throws goes into its future and does not end the thread.
        task();
    }
}

} // namespace pe_kv_host
