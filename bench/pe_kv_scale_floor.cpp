// The floor of a whole run of pe-kv-host: what reading a design and writing
// its report cost at the least, whatever the host does in between. It
// parses the design file whole with simdjson, the parser that the host reads
// designs with, and writes as many bytes as the host's report to the output
// in blocks of 1 MiB, as the host's report output does; it builds nothing
// of the design, runs no element and lays nothing out. It ends the output as
// --output does: a regular file is synced to the disk, a device (a null
// device made in a temporary folder) is written to as it is and closed.
//
//     pe_kv_scale_floor DESIGN.json OUTPUT BYTES
//
// scripts/scale-run runs it beside the host on the same design, with the
// size of the host's report.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DESIGN.json OUTPUT BYTES\n", argv[0]);
        return 2;
    }
    simdjson::dom::parser parser;
    simdjson::dom::element design;
    if (const simdjson::error_code error = parser.load(argv[1]).get(design)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], simdjson::error_message(error));
        return 1;
    }
    // What the host would go on with: the design is an object.
    if (!design.is_object()) {
        std::fprintf(stderr, "%s: not an object\n", argv[1]);
        return 1;
    }
    // A device is opened as it is, neither created nor truncated, as the
    // host opens one.
    struct stat existing
    {};
    const bool device = stat(argv[2], &existing) == 0 && !S_ISREG(existing.st_mode);
    const int descriptor = device ? open(argv[2], O_WRONLY | O_NOCTTY | O_CLOEXEC)
                                  : open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> output(
        descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr, &std::fclose);
    if (!output) {
        std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    const std::vector<char> block(std::size_t(1) << 20, ' ');
    for (unsigned long long left = std::strtoull(argv[3], nullptr, 10); left > 0;) {
        const std::size_t size = left < block.size() ? std::size_t(left) : block.size();
        if (std::fwrite(block.data(), 1, size, output.get()) != size) {
            std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
            return 1;
        }
        left -= size;
    }
    if (std::fflush(output.get()) != 0 || (!device && fsync(fileno(output.get())) != 0)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
