#pragma once
// Marks a plug-in's entry points: C names, visible from the shared object
// (plug-ins are built with hidden visibility, so only these are exported).
#define LVX_EXPORT extern "C" __attribute__((visibility("default")))
