#pragma once

// How an armed HOST_FAULT_INJECTION fails the host calls it counts.
enum class HOST_FAULT_MODE
{
    ONCE,      // only the Nth call throws; later calls run normally
    FROM_N_ON, // the Nth call and every call after it throw
};
