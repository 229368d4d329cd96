// The liquid-property exchange file between a master process and its slaves.
#pragma once

#include <cstdio>

extern "C" {
// Writes the transferable liquids of the current registry to
// "<circuit>.thhdp" ("<circuit>.thhdp.<extension>" in a batch run), once per
// process; failures are fatal.
void masterwritethhdp(void);
// Reads "<stem>.thhdp" ("<stem>.thhdp.<extension>" when useExtension is
// nonzero) into the current registry, which must hold no liquid yet, and
// rebuilds the law handles and splines; arguments by value.
void slavereadthhdp(const char* stem, int useExtension, const char* extension);
// The next line of a text file as a new text the caller frees (null at the
// end of the file): CR LF removed, "$NAME" / "%NAME%" expanded, "../"
// prefixed when only the parent directory holds a file of that name.
char* GetFileNameFromText(FILE* in);
}
