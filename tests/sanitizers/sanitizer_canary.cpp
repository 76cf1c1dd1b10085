// Makes one deliberate finding of a sanitizer that the sanitizer build
// enables, the one named on the command line. The build's flags and the
// test preset's options must make each finding fail the run: a finding that
// is only printed would let every test pass in spite of it.
#include <climits>
#include <cstdio>
#include <string>

namespace {

// Read at run time, so that the optimiser cannot see the fault coming.
volatile int g_int_max = INT_MAX;
volatile int g_first = 0;

__attribute__((noinline)) void lose_an_allocation()
{
    int* volatile lost = new int[16];
    lost[0] = 1;
}

__attribute__((noinline)) int overflow_a_signed_int(int increment)
{
    const int value = g_int_max;
    return value + increment;
}

__attribute__((noinline)) void use_a_released_allocation()
{
    char* const buffer = new char[8];
    delete[] buffer;
    buffer[g_first] = 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string finding = argc > 1 ? argv[1] : "";
    if (finding == "leak") {
        lose_an_allocation();
    } else if (finding == "signed-overflow") {
        std::printf("%d\n", overflow_a_signed_int(argc));
    } else if (finding == "use-after-free") {
        use_a_released_allocation();
    } else {
        std::fprintf(stderr, "usage: %s leak|signed-overflow|use-after-free\n", argv[0]);
        return 2;
    }
    return 0;
}
