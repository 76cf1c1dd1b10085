#include "reference_host/cli/standard_streams.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace pe_kv_host {

void secure_standard_streams() noexcept
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open() takes the lowest free number, which is this one. The root
        // folder stands in where a chroot has no /dev/null.
        if (open("/dev/null", O_RDONLY) < 0) {
            open("/", O_RDONLY | O_DIRECTORY);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace pe_kv_host
