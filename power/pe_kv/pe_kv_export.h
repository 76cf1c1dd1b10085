// Visibility of the plug-in's API. The library is built with hidden
// visibility and a linker version script: what is not marked here stays
// inside it, so none of its helpers can interpose on the host's symbols.
#pragma once

#define PE_KV_API __attribute__((visibility("default")))
