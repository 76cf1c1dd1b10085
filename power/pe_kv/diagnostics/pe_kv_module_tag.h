#pragma once

// The tag under which the library registers with the host and makes every
// report and debug message.
#define PE_KV_MODULE "PE_KV"
