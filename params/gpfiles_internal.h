// Helpers shared by the sources of the global-parameter file manager.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "params/gpfiles.h"

namespace zelgp {

// Owned copies (allocation failure is fatal through MemoryError); a NULL
// text gives NULL.
char* Dup(const char* text);
char* DupString(const std::string& text);

// The nine texts of a record, name to data path, as one array.
char** TextFields(ZELGP_GP* gp, size_t* n);

// Locale-independent reading of a real number at the start of a text ('d'
// and 'D' accepted as exponent letters); false when none starts there.
bool ReadDouble(const char* text, double* value);

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using Path = std::unique_ptr<char, FreeDeleter>;

// Owns a list created for a read and, unless released, the records in it.
struct OwnedList {
    ZELGP_GPList* list = ZELGPPrivate_GPList_Create();
    bool ownsRecords = true;
    ~OwnedList() {
        if (ownsRecords) ZELGPPrivate_Algo_DestroyGPListItems(list);
        ZELGPPrivate_GPList_Destroy(&list);
    }
};

}  // namespace zelgp
