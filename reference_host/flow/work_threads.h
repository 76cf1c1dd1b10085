#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace pe_kv_host {

// A few threads that run the tasks given to them, each task once, the
// earliest given first. (Boost.Asio's thread pool would serve, but it
// fences with std::atomic_thread_fence, which ThreadSanitizer cannot
// follow and g++ refuses under -fsanitize=thread; the multi-threaded runs
// are tested under it.)
class WORK_THREADS
{
public:
    // Starts `count` threads, or as many as the system lets the process
    // start (an address-space limit counts each thread's stack): count()
    // says how many.
    explicit WORK_THREADS(unsigned count);
    WORK_THREADS(const WORK_THREADS&) = delete;
    WORK_THREADS& operator=(const WORK_THREADS&) = delete;
    // Runs the tasks still waiting, then ends the threads.
    ~WORK_THREADS();

    // Queues `task`. The future is ready once it has run, and holds what it
    // threw.
    std::future<void> run(std::function<void()> task);

    std::size_t count() const noexcept { return m_threads.size(); }

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_given;
    std::deque<std::packaged_task<void()>> m_tasks;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

} // namespace pe_kv_host
