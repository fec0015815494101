// Reaching the probe's control panel in a module a host has loaded.
#pragma once

#include <dlfcn.h>

#include "host/module.h"
#include "tests/editorprobe/probe.h"

namespace editorprobe {

// Null when the module is not EditorProbe.
inline Probe* ProbeOf(const host::Module& module) {
    void* library = dlopen(module.LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    auto control = reinterpret_cast<Probe* (*)()>(dlsym(library, "EditorProbeControl"));
    Probe* probe = control ? control() : nullptr;
    dlclose(library);  // the host's own handle keeps the module loaded
    return probe;
}

}  // namespace editorprobe
