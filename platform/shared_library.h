#pragma once
// Libraries the game opens only when it first needs them (the movie's decoders, the music's
// synthesizer): loading them with the program would make every start wait for them and the
// hundred libraries they pull in. To the game a library that is not there is a device or a
// movie that is not there.

namespace qv::platform {

// Opens the library by its run-time name (its SONAME) and keeps it open for the rest of the
// run; null when it cannot be opened.
void* OpenSharedLibrary(const char* soname);

// The address of a symbol of an open library (or of what it pulled in); null when missing.
void* SharedLibrarySymbol(void* library, const char* name);

// Points `fn` at the function `name` of the library; false when it is missing.
template <class Fn>
bool BindFunction(void* library, const char* name, Fn*& fn) {
    fn = reinterpret_cast<Fn*>(SharedLibrarySymbol(library, name));
    return fn != nullptr;
}

}  // namespace qv::platform
