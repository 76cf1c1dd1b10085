#pragma once

// What one thread hands another through oneTBB: the pipeline's stages pass
// chunks from thread to thread, and run each serial stage on one thread at a
// time, with synchronisation inside a library that ThreadSanitizer does not
// see unless it was built with it. These say the same to ThreadSanitizer; in
// any other build they are nothing.
#if defined(__SANITIZE_THREAD__)
#define PE_KV_HOST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PE_KV_HOST_THREAD_SANITIZER 1
#endif
#endif

#if defined(PE_KV_HOST_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace pe_kv_host {

// What this thread wrote is handed over through `token`; none for null.
inline void hand_over(const void* token) noexcept
{
#if defined(PE_KV_HOST_THREAD_SANITIZER)
    if (token != nullptr) {
        __tsan_release(const_cast<void*>(token));
    }
#else
    static_cast<void>(token);
#endif
}

// This thread goes on from what was handed over through `token`; nothing
// for null.
inline void take_over(const void* token) noexcept
{
#if defined(PE_KV_HOST_THREAD_SANITIZER)
    if (token != nullptr) {
        __tsan_acquire(const_cast<void*>(token));
    }
#else
    static_cast<void>(token);
#endif
}

} // namespace pe_kv_host
