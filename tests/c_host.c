/* c_host BUNDLE_SO: a host with no C++ in it. It loads the module, names its
 * first class, creates it, counts its parameters and unloads it, and fails if
 * loading it brought a C++ runtime or libgcc into the process: a plug-in
 * that carries its own must load without either. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "vst3/vst3_c_api.h"

#ifndef __SANITIZE_ADDRESS__
/* Whether the process maps a library whose file name starts with prefix. */
static int mapped(const char* prefix) {
    FILE* maps = fopen("/proc/self/maps", "r");
    char line[4096];
    int found = 0;
    if (maps == NULL) return 1;
    while (!found && fgets(line, sizeof line, maps) != NULL) {
        const char* name = strrchr(line, '/');
        found = name != NULL && strncmp(name + 1, prefix, strlen(prefix)) == 0;
    }
    fclose(maps);
    return found;
}
#endif

/* dlsym's object pointer into a function pointer, the way ISO C allows. */
static void lookup(void* library, const char* name, void* function, size_t size) {
    void* address = dlsym(library, name);
    if (address != NULL && size == sizeof address) memcpy(function, &address, size);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: c_host BUNDLE_SO\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "c_host: %s\n", dlerror());
        return 1;
    }
    Vst3ModuleEntryProc entry = NULL;
    Vst3ModuleExitProc exit_ = NULL;
    Vst3GetPluginFactoryProc getFactory = NULL;
    lookup(library, "ModuleEntry", &entry, sizeof entry);
    lookup(library, "ModuleExit", &exit_, sizeof exit_);
    lookup(library, "GetPluginFactory", &getFactory, sizeof getFactory);
    if (entry == NULL || exit_ == NULL || getFactory == NULL || !entry(library)) {
        fprintf(stderr, "c_host: the module's entry functions failed\n");
        return 1;
    }
    int failed = 0;
    Vst3IPluginFactory* factory = getFactory();
    Vst3PClassInfo info;
    void* object = NULL;
    if (factory == NULL || factory->lpVtbl->getClassInfo(factory, 0, &info) != VST3_kResultOk ||
        factory->lpVtbl->createInstance(factory, info.cid, VST3_IID_IComponent, &object) != VST3_kResultOk) {
        fprintf(stderr, "c_host: no class to create\n");
        failed = 1;
    } else {
        Vst3IComponent* component = object;
        void* controller = NULL;
        int32_t parameters = -1;
        if (component->lpVtbl->queryInterface(component, VST3_IID_IEditController, &controller) == VST3_kResultOk) {
            parameters = ((Vst3IEditController*)controller)->lpVtbl->getParameterCount(controller);
            ((Vst3IEditController*)controller)->lpVtbl->release(controller);
        }
        printf("class \"%.64s\", %d parameters\n", info.name, (int)parameters);
        component->lpVtbl->release(component);
    }
#ifndef __SANITIZE_ADDRESS__ /* the sanitizer runtimes bring both along */
    if (mapped("libstdc++") || mapped("libgcc_s")) {
        fprintf(stderr, "c_host: the module brought a C++ runtime or libgcc into the process\n");
        failed = 1;
    }
#endif
    if (factory != NULL) factory->lpVtbl->release(factory);
    exit_();
    dlclose(library);
    return failed;
}
