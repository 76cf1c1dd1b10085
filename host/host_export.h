// Visibility of the stand-in host's public API. The host library is built with
// hidden visibility, so only what is marked here is part of its ABI.
#pragma once

#define HOST_API __attribute__((visibility("default")))
