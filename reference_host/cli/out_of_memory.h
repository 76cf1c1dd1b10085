#pragma once

#include <new>

namespace pe_kv_host {

// The phases of a run that a failure for want of memory names.
inline constexpr const char* READING_THE_COMMAND_LINE = "reading the command line";
inline constexpr const char* OPENING_THE_OUTPUT = "opening the output";
inline constexpr const char* READING_THE_DESIGN = "reading the design";
inline constexpr const char* RUNNING_THE_FLOW = "running the flow";
inline constexpr const char* WRITING_THE_REPORT = "writing the report";

// Memory ran out in `phase`, on whichever thread the step ran.
class OUT_OF_MEMORY : public std::bad_alloc
{
public:
    explicit OUT_OF_MEMORY(const char* phase) noexcept : m_phase(phase) {}

    const char* phase() const noexcept { return m_phase; }
    const char* what() const noexcept override { return m_phase; }

private:
    const char* m_phase;
};

// Runs `step`, a step of `phase`: memory that runs out in it says so. A step
// of another phase within it keeps its own.
template <class STEP>
auto in_phase(const char* phase, STEP&& step)
{
    try {
        return step();
    } catch (const OUT_OF_MEMORY&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw OUT_OF_MEMORY(phase);
    }
}

} // namespace pe_kv_host
