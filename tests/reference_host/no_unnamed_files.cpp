// Preloaded into pe-kv-host by the robustness table: a file system as CIFS
// and many FUSE ones are. open() refuses O_TMPFILE, so that the run makes
// its report under a hidden temporary name, which every way out must
// remove; and each unlink() is a round trip of 50 ms, so that a second
// signal comes while the first one's clean-up is still under way.
#include <cerrno>
#include <cstdarg>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>

namespace {

template <typename FUNCTION>
FUNCTION next(const char* name)
{
    return reinterpret_cast<FUNCTION>(dlsym(RTLD_NEXT, name));
}

mode_t mode_of(int flags, va_list arguments)
{
    // The mode is there only for a file that open() may create.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(arguments, unsigned))
               : 0;
}

// The call of the C library's `name`, unless `flags` ask for O_TMPFILE.
template <typename... LEADING>
int forwarded(const char* name, int flags, mode_t mode, LEADING... leading)
{
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return next<int (*)(LEADING..., int, ...)>(name)(leading..., flags, mode);
}

} // namespace

extern "C" {

#define PE_KV_MODE_AFTER(flags)                                                                    \
    va_list arguments;                                                                             \
    va_start(arguments, flags);                                                                    \
    const mode_t mode = mode_of(flags, arguments);                                                 \
    va_end(arguments)

__attribute__((visibility("default"))) int open(const char* path, int flags, ...)
{
    PE_KV_MODE_AFTER(flags);
    return forwarded("open", flags, mode, path);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...)
{
    PE_KV_MODE_AFTER(flags);
    return forwarded("open64", flags, mode, path);
}

__attribute__((visibility("default"))) int openat(int folder, const char* path, int flags, ...)
{
    PE_KV_MODE_AFTER(flags);
    return forwarded("openat", flags, mode, folder, path);
}

__attribute__((visibility("default"))) int openat64(int folder, const char* path, int flags, ...)
{
    PE_KV_MODE_AFTER(flags);
    return forwarded("openat64", flags, mode, folder, path);
}

__attribute__((visibility("default"))) int unlink(const char* path)
{
    // nanosleep, as unlink, may be called from a signal handler.
    const timespec round_trip{0, 50 * 1000 * 1000};
    nanosleep(&round_trip, nullptr);
    return next<int (*)(const char*)>("unlink")(path);
}
}
