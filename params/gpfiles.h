// Global-parameter file manager: free-standing parameter records and lists
// that carry global parameters between the store of a system and the
// parameter files beside a model (one XML file ".zelgp", or the two line
// files ".gp" model-wide and ".gp2" local to a supercomponent).
//
// Conventions: operations on records return 1 for success and -1 for a
// missing record or argument or a wrong type; operations on lists and files
// return 0 or -1.  Texts inside the manager are UTF-8; the line files hold
// Latin-1.  Every text of a record is owned (malloc) or absent (NULL).
#pragma once

#include <cstdio>

// Marker of hidden parameters (their contents would be enciphered in the
// files).  The files do not fix its text; this one is ours.  Names that carry
// it are skipped by the store and counted local by the sorting rule.
constexpr const char* ZELGP_HIDDEN_MARKER = "__zelhidden__";

// Texts written into a line file for an absent or empty field, so that no
// later field shifts on reading; it reads back as absent.
constexpr const char* ZELGP_LINE_ABSENT = "\"\"";

// Values for ZELGP_GP::type. A constructor is declared for each kind but NONE. Only the real form
// takes a unit. The real and integer forms take minimum and maximum, and the text form takes
// neither.
enum : int { ZELGP_TYPE_NONE = 0, ZELGP_TYPE_REAL = 1, ZELGP_TYPE_INT = 2, ZELGP_TYPE_TEXT = 3 };

struct ZELGP_GP {
    int type;
    char* name;
    char* title;
    char* value;
    char* unit;
    char* minValue;
    char* maxValue;
    char* defaultValue;
    // Circuit scope identifier, read back through ZELGP_GP_GetCircuitScopeId rather than under its
    // own field name.
    char* scopeId;
    char* dataPath;
    // Besides type and enumCount, the only field that is not a text. It has its own integer getter
    // and setter instead of a text form.
    int evalOrder;
    // Choice texts of an enumerated parameter, with their number in enumCount. SetEnum, GetEnum
    // and the string-list helpers all pass an explicit count with the array rather than relying on
    // a terminating entry.
    char** enumStrings;
    int enumCount;
};

// An array of record pointers with its length in count. Access is by position through GetSize and
// GetAt, while Remove looks a record up by name.
struct ZELGP_GPList {
    ZELGP_GP** items;
    unsigned count;
};

extern "C" {

// ---- public API ----
int ZELGP_IO_ReadGPs(const char* base, const char* dir, const char* ext, ZELGP_GPList* list);
// The Model and SC readers take the same base, dir and ext as ReadGPs. They differ only in which
// side of the model-wide and supercomponent-local split they ask for.
int ZELGP_IO_ReadModelGPs(const char* base, const char* dir, const char* ext, ZELGP_GPList* list);
int ZELGP_IO_ReadSCGPs(const char* base, const char* dir, const char* ext, ZELGP_GPList* list);
int ZELGP_IO_ReadGPsFromFile(const char* path, ZELGP_GPList* list);
// Names come back through names as an array, with its length in count. This array-plus-count pair
// is the shape ZELGP_StringList_Free takes.
int ZELGP_IO_ReadGPNames(const char* base, const char* dir, const char* ext, char*** names, int* count);
int ZELGP_IO_ReadModelGPNames(const char* base, const char* dir, const char* ext, char*** names, int* count);
int ZELGP_IO_ReadSCGPNames(const char* base, const char* dir, const char* ext, char*** names, int* count);
int ZELGP_IO_WriteGPs(const char* base, const char* dir, const char* ext, ZELGP_GPList* list);
int ZELGP_IO_WriteGPsToXML(const char* base, const char* dir, const char* ext, ZELGP_GPList* list);
// Base and directory are given twice, once for the line files and once for the XML file. The
// single ext is shared by both.
int ZELGP_IO_ConvertLegacyFileToXML(const char* lineBase, const char* lineDir, const char* xmlBase, const char* xmlDir,
                                    const char* ext);

ZELGP_GPList* ZELGP_GPList_Create(void);
void ZELGP_GPList_Destroy(ZELGP_GPList** list);
int ZELGP_GPList_Append(ZELGP_GPList* list, ZELGP_GP* gp);
// Removal goes by name, not by index, so GetAt positions of later records may change after a call.
int ZELGP_GPList_Remove(ZELGP_GPList* list, const char* name);
int ZELGP_GPList_GetSize(const ZELGP_GPList* list, unsigned* count);
int ZELGP_GPList_GetAt(const ZELGP_GPList* list, unsigned index, ZELGP_GP** gp);

ZELGP_GP* ZELGP_GP_CreateReal(const char* name, const char* title, const char* value, const char* unit,
                              const char* minValue, const char* maxValue, const char* defaultValue,
                              const char* scopeId, const char* dataPath);
ZELGP_GP* ZELGP_GP_CreateInt(const char* name, const char* title, const char* value, const char* minValue,
                             const char* maxValue, const char* defaultValue, const char* scopeId,
                             const char* dataPath);
ZELGP_GP* ZELGP_GP_CreateText(const char* name, const char* title, const char* value, const char* defaultValue,
                              const char* scopeId, const char* dataPath);
// Takes the address of the caller's pointer. GPList_Destroy, String_Free and StringList_Free
// follow the same pointer-to-pointer form.
void ZELGP_GP_Destroy(ZELGP_GP** gp);
int ZELGP_GP_GetType(const ZELGP_GP* gp, int* type);
int ZELGP_GP_GetName(const ZELGP_GP* gp, char** text);
int ZELGP_GP_GetTitle(const ZELGP_GP* gp, char** text);
int ZELGP_GP_GetValue(const ZELGP_GP* gp, char** text);
int ZELGP_GP_GetDefaultValue(const ZELGP_GP* gp, char** text);
int ZELGP_GP_GetCircuitScopeId(const ZELGP_GP* gp, char** text);
int ZELGP_GP_GetDataPath(const ZELGP_GP* gp, char** text);
int ZELGP_GP_GetUnit(const ZELGP_GP* gp, char** text);
int ZELGP_GP_GetMinValue(const ZELGP_GP* gp, char** text);
int ZELGP_GP_GetMaxValue(const ZELGP_GP* gp, char** text);
int ZELGP_GP_SetValue(ZELGP_GP* gp, const char* text);
int ZELGP_GP_SetUnit(ZELGP_GP* gp, const char* text);
int ZELGP_GP_SetMinValue(ZELGP_GP* gp, const char* text);
int ZELGP_GP_SetMaxValue(ZELGP_GP* gp, const char* text);
int ZELGP_GP_GetEvalOrder(const ZELGP_GP* gp, int* order);
int ZELGP_GP_SetEvalOrder(ZELGP_GP* gp, int order);
int ZELGP_GP_IsEnum(const ZELGP_GP* gp);
int ZELGP_GP_SetEnum(ZELGP_GP* gp, char** strings, int count);
int ZELGP_GP_GetEnum(const ZELGP_GP* gp, char*** strings, int* count);
// Reports whether the record is local to the supercomponent. Names that carry ZELGP_HIDDEN_MARKER
// count as local under the sorting rule described above.
int ZELGP_GP_IsLocalToSC(const ZELGP_GP* gp);
void ZELGP_String_Free(char** text);
void ZELGP_StringList_Free(char*** strings, int count);
// The public conversions write into a separate slot from a const source text. The private
// String_Convert forms below instead change an owned text in place.
int ZELGP_String_ConvertFromLatin1ToUTF8(char** slot, const char* text);
int ZELGP_String_ConvertFromUTF8ToLatin1(char** slot, const char* text);

// ---- implementation (the public functions forward here) ----
int ZELGPPrivate_IO_ReadGPs(const char* base, const char* dir, const char* ext, ZELGP_GPList* list);
int ZELGPPrivate_IO_ReadModelGPs(const char* base, const char* dir, const char* ext, ZELGP_GPList* list);
int ZELGPPrivate_IO_ReadSCGPs(const char* base, const char* dir, const char* ext, ZELGP_GPList* list);
int ZELGPPrivate_IO_ReadGPsFromFile(const char* path, ZELGP_GPList* list);
int ZELGPPrivate_IO_ReadGPNames(const char* base, const char* dir, const char* ext, char*** names, int* count);
int ZELGPPrivate_IO_ReadModelGPNames(const char* base, const char* dir, const char* ext, char*** names, int* count);
int ZELGPPrivate_IO_ReadSCGPNames(const char* base, const char* dir, const char* ext, char*** names, int* count);
int ZELGPPrivate_IO_WriteGPs(const char* base, const char* dir, const char* ext, ZELGP_GPList* list);
int ZELGPPrivate_IO_WriteGPsToXML(const char* base, const char* dir, const char* ext, ZELGP_GPList* list);
int ZELGPPrivate_IO_ConvertLegacyFileToXML(const char* lineBase, const char* lineDir, const char* xmlBase,
                                           const char* xmlDir, const char* ext);

ZELGP_GPList* ZELGPPrivate_GPList_Create(void);
void ZELGPPrivate_GPList_Destroy(ZELGP_GPList** list);
int ZELGPPrivate_GPList_Append(ZELGP_GPList* list, ZELGP_GP* gp);
int ZELGPPrivate_GPList_Remove(ZELGP_GPList* list, const char* name);
int ZELGPPrivate_GPList_GetSize(const ZELGP_GPList* list, unsigned* count);
int ZELGPPrivate_GPList_GetAt(const ZELGP_GPList* list, unsigned index, ZELGP_GP** gp);
// Fills target from two source lists, which are passed as const. Unlike Append, it is not part of
// the public API.
int ZELGPPrivate_GPList_Concatenate(ZELGP_GPList* target, const ZELGP_GPList* first, const ZELGP_GPList* second);

ZELGP_GP* ZELGPPrivate_GP_Create(void);
int ZELGPPrivate_GP_AllocateMembers(ZELGP_GP* gp);
ZELGP_GP* ZELGPPrivate_GP_CreateReal(const char* name, const char* title, const char* value, const char* unit,
                                     const char* minValue, const char* maxValue, const char* defaultValue,
                                     const char* scopeId, const char* dataPath);
ZELGP_GP* ZELGPPrivate_GP_CreateInt(const char* name, const char* title, const char* value, const char* minValue,
                                    const char* maxValue, const char* defaultValue, const char* scopeId,
                                    const char* dataPath);
ZELGP_GP* ZELGPPrivate_GP_CreateText(const char* name, const char* title, const char* value,
                                     const char* defaultValue, const char* scopeId, const char* dataPath);
void ZELGPPrivate_GP_Destroy(ZELGP_GP** gp);
// Takes the source first and the destination second. This is the reverse of the slot-first order
// used by String_ResetNew and the CopyAndConvert helpers.
int ZELGPPrivate_GP_Copy(const ZELGP_GP* from, ZELGP_GP* to);
int ZELGPPrivate_GP_GetType(const ZELGP_GP* gp, int* type);
int ZELGPPrivate_GP_GetName(const ZELGP_GP* gp, char** text);
int ZELGPPrivate_GP_GetTitle(const ZELGP_GP* gp, char** text);
int ZELGPPrivate_GP_GetValue(const ZELGP_GP* gp, char** text);
int ZELGPPrivate_GP_GetDefaultValue(const ZELGP_GP* gp, char** text);
int ZELGPPrivate_GP_GetCircuitScopeId(const ZELGP_GP* gp, char** text);
int ZELGPPrivate_GP_GetDataPath(const ZELGP_GP* gp, char** text);
int ZELGPPrivate_GP_GetUnit(const ZELGP_GP* gp, char** text);
int ZELGPPrivate_GP_GetMinValue(const ZELGP_GP* gp, char** text);
int ZELGPPrivate_GP_GetMaxValue(const ZELGP_GP* gp, char** text);
int ZELGPPrivate_GP_SetValue(ZELGP_GP* gp, const char* text);
int ZELGPPrivate_GP_SetUnit(ZELGP_GP* gp, const char* text);
int ZELGPPrivate_GP_SetMinValue(ZELGP_GP* gp, const char* text);
int ZELGPPrivate_GP_SetMaxValue(ZELGP_GP* gp, const char* text);
int ZELGPPrivate_GP_GetEvalOrder(const ZELGP_GP* gp, int* order);
int ZELGPPrivate_GP_SetEvalOrder(ZELGP_GP* gp, int order);
int ZELGPPrivate_GP_IsEnum(const ZELGP_GP* gp);
int ZELGPPrivate_GP_SetEnum(ZELGP_GP* gp, char** strings, int count);
int ZELGPPrivate_GP_GetEnum(const ZELGP_GP* gp, char*** strings, int* count);
int ZELGPPrivate_GP_IsLocalToSC(const ZELGP_GP* gp);
// Record-wide counterparts of the string conversions. They move a record's texts between the UTF-8
// used inside the manager and the Latin-1 of the line files.
int ZELGPPrivate_GP_ConvertFromLatin1ToUTF8(ZELGP_GP* gp);
int ZELGPPrivate_GP_ConvertFromUTF8ToLatin1(ZELGP_GP* gp);

void ZELGPPrivate_Algo_DestroyGPs(ZELGP_GP** gps, unsigned count);
void ZELGPPrivate_Algo_DestroyGPListItems(ZELGP_GPList* list);

// Takes the array's address and an index but returns no count, so the caller has to keep the count
// itself.
int ZELGPPrivate_StringList_Append(char*** strings, int index, const char* text);
int ZELGPPrivate_StringList_Copy(char*** slot, char** strings, int count);
void ZELGPPrivate_StringList_Free(char*** strings, int count);
void ZELGPPrivate_String_ResetNew(char** slot, const char* text);
// Works in place on a writable text, replacing each from with to. The text is passed by plain
// pointer, so it cannot be reallocated.
int ZELGPPrivate_String_SubstituteChars(char* text, char from, char to);
// The result goes to slot, which comes last here and in EscapeForXML. The copy-and-convert helpers
// put the slot first.
int ZELGPPrivate_String_RemoveSpace(const char* text, char** slot);
int ZELGPPrivate_String_ToInt(const char* text, int* value);
int ZELGPPrivate_String_ToUnsignedLong(const char* text, unsigned long* value);
// The number helpers read a text and report their result through the pointer, following the same
// return conventions as the other operations.
int ZELGPPrivate_String_ToDouble(const char* text, double* value);
// In place on an owned text; the text is re-allocated when it grows.
int ZELGPPrivate_String_ConvertFromLatin1ToUTF8(char** text);
int ZELGPPrivate_String_ConvertFromUTF8ToLatin1(char** text);
// Copy-and-convert forms leave the source untouched and write a new text into slot. The forms just
// above change an owned text in place.
int ZELGPPrivate_String_CopyAndConvertFromLatin1ToUTF8(char** slot, const char* text);
int ZELGPPrivate_String_CopyAndConvertFromUTF8ToLatin1(char** slot, const char* text);
// Produces in slot a version of text fit for XML character data, taking the same text-then-slot
// order as RemoveSpace.
int ZELGPPrivate_String_EscapeForXML(const char* text, char** slot);

// Builds a path from base, directory, kind and extension. The kind argument lets one base and
// extension name more than one file. The result is returned as a new char pointer instead of
// through a slot.
char* ZELGPPrivate_IO_ComputeFilePath(const char* base, const char* dir, const char* kind, const char* ext);
// The opened stream comes back through file, and CloseFile takes the same FILE pointer address.
int ZELGPPrivate_IO_OpenFile(const char* path, const char* mode, FILE** file);
int ZELGPPrivate_IO_CloseFile(FILE** file);
int ZELGPPrivate_IO_IsFileOpen(FILE* file);
int ZELGPPrivate_IO_DoesFileExist(const char* path);

// XML file.
int XML_C_WriteGPElement(FILE* file, const char* element, const char* text, const char* indent);
// A single parse of one open stream fills two lists at once: model-wide records into modelList and
// local ones into localList.
int XML_C_Parser_GPList(FILE* file, ZELGP_GPList* modelList, ZELGP_GPList* localList);
// Here, and in the XML and line name readers below, the count comes before the names. This is the
// reverse of the names-then-count order of the public name readers.
int XML_C_Parser_GPNameList(FILE* file, int* modelCount, char*** modelNames, int* localCount, char*** localNames);
int ZELGPPrivate_IO_ReadGPsFromXmlFile(const char* path, ZELGP_GPList* list);
int ZELGPPrivate_IO_ReadModelGPsFromXmlFile(const char* path, ZELGP_GPList* list);
int ZELGPPrivate_IO_ReadSCGPsFromXmlFile(const char* path, ZELGP_GPList* list);
// Reads from an already computed path, unlike the public readers, which take base, dir and ext.
int ZELGPPrivate_IO_ReadGPNamesFromXmlFile(const char* path, int* count, char*** names);
int ZELGPPrivate_IO_ReadModelGPNamesFromXmlFile(const char* path, int* count, char*** names);
int ZELGPPrivate_IO_ReadSCGPNamesFromXmlFile(const char* path, int* count, char*** names);

// Line files.
int ZELGPPrivate_IO_ReadGPsFromLegacyFile(const char* path, ZELGP_GPList* list);
// The plural form takes base, dir and ext, so it can reach both line files. The singular form
// above reads one given path.
int ZELGPPrivate_IO_ReadGPsFromLegacyFiles(const char* base, const char* dir, const char* ext, ZELGP_GPList* list);
int ZELGPPrivate_IO_ReadGPNamesFromLegacyFile(const char* path, int* count, char*** names);
// Each line parser fills one record of its kind from a single text line. counter is passed by
// address so it can change across calls.
int ZELGPPrivate_IO_ReadIntGPFromLegacyLine(const char* line, ZELGP_GP* gp, int* counter);
int ZELGPPrivate_IO_ReadRealGPFromLegacyLine(const char* line, ZELGP_GP* gp, int* counter);
int ZELGPPrivate_IO_ReadTextGPFromLegacyLine(const char* line, ZELGP_GP* gp, int* counter);
int ZELGPPrivate_IO_WriteGPsToLegacyFile(const char* path, ZELGP_GPList* list);
// The plural writer works from base, dir and ext, while the singular one above writes the whole
// list to one path.
int ZELGPPrivate_IO_WriteGPsToLegacyFiles(const char* base, const char* dir, const char* ext, ZELGP_GPList* list);
// The per-type line writers work on a stream that is already open, so opening and closing are left
// to the file-level writers.
int ZELGPPrivate_IO_WriteIntGPToLegacyFile(FILE* file, ZELGP_GP* gp);
int ZELGPPrivate_IO_WriteRealGPToLegacyFile(FILE* file, ZELGP_GP* gp);
int ZELGPPrivate_IO_WriteTextGPToLegacyFile(FILE* file, ZELGP_GP* gp);

}  // extern "C"
