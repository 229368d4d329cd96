// What the importer needs of the operating system: loading a shared library
// and finding its functions, the folder of this platform's binaries in a
// .fmu, and new temporary folders.  unit_platform.cpp holds the Linux side,
// unit_platform_win32.cpp the Windows side.
#pragma once

#include <string>

namespace zelimport {

// The folder under binaries/ of a .fmu that holds this platform's library,
// and the file ending of a shared library ("linux64" and ".so" on Linux,
// "win32" and ".dll" on 32-bit Windows).
extern const char* const kBinariesFolder;
extern const char* const kLibrarySuffix;

// Loads a shared library; nullptr with *why set when it cannot be loaded.
void* OpenUnitLibrary(const std::string& path, std::string* why);
// The address of an exported function, nullptr when there is none.
void* UnitLibrarySymbol(void* handle, const char* name);
void CloseUnitLibrary(void* handle);

// Creates a new, empty folder under the system's temporary folder whose name
// starts with the prefix; false with *why set when none could be created.
bool MakeTemporaryFolder(const std::string& prefix, std::string* path, std::string* why);

}  // namespace zelimport
