#include "platform/shared_library.h"

#include <dlfcn.h>

namespace qv::platform {

void* OpenSharedLibrary(const char* soname) {
    // Never closed: a library's threads and exit handlers may still run at the program's end.
    return ::dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
}

void* SharedLibrarySymbol(void* library, const char* name) {
    return library ? ::dlsym(library, name) : nullptr;
}

}  // namespace qv::platform
