/* Test fixture for the module loader: exports GetPluginFactory only. */
#include <stddef.h>

__attribute__((visibility("default"))) void* GetPluginFactory(void) { return NULL; }
