// String, path, environment and line-reading utilities shared by the runtime
// and the libraries.  Texts are NUL-terminated 8-bit strings; a blank is the
// space character only; owned texts are malloc'ed and released with free().
#pragma once

#include <cstddef>
#include <cstdio>

extern "C" {
// Owned texts and lists.
int CopyString(char** dest, const char* text);
void ResetNewString(char** text, const char* source);
char* DynamicStrCat(char** text, const char* addition);
void FreeStringList(char** list, int n);
char** CopyCharArray(char*** newList, const char* const* list, int n);
char** ExtractMultipleTokens(const char* text, const char* separators, int* count);
int GetStringIndexInCharArray(const char* text, const char* const* list, int n);
int DynamicStrCmp(const char* a, const char* b);
int ValuesAreTheSame(const char* const* texts, int n);

// In-place editing.
int SubstituteChars(char* text, char a, char b);
int FindFirstNonBlank(const char* text);
void ShiftString(char* text, int n);
void RemoveLeadingBlanks(char* text);
void RemoveTrailingBlanks(char* text);
void RemoveBlanks(char* text);
void MergeSpaces(char* text);
void RemoveFirstField(char* text);
void StripReturn(char* text);
char* StripAllWhite(char* text);
int RemoveExtension(char* text);
void LowerString(char* text);
void InsertSubmodelNameInLower(char* dest, const char* text);
void InitializeLine(char* dest, const char* text);
void SetString(char* dest, const char* text, int first, int last);
void InsertString(char* text, int first, int last, const char* insertion);

// Search and replacement.
int Match(const char* text, const char* pattern);
int RevMatch(const char* text, const char* pattern);
int MatchCase(const char* text, const char* pattern);
int IsTextContain(const char* text, const char* pattern, int* position);
int ReplaceWordInString(char** text, const char* pattern, const char* replacement);
int ReplaceCaseWordInString(char** text, const char* pattern, const char* replacement);
int LocalReplaceWordInString(char** text, const char* pattern, const char* replacement, int position);
char* InsertChar(const char* text, char c, int position);
char* InsertBrackets(const char* text, int opening, int closing);

// Paths.  Destinations of GetDirPath / StripPathName hold at least
// strlen(path) + 2 characters.
void GetDirPath(const char* path, char* dest);
void StripPathName(const char* path, char* dest);
int zelIsAbsolutePath(const char* path);
char* zelConvertIntoAbsoluteFilepath(const char* path);
int CorrectDirectory(char* path);
int CheckCircuitName(const char* path, char** out);
int CheckEnvVar(const char* path, char** out);
char* zelReplaceEnvVariablesInFilepath(const char* path);
// In place, in a buffer of `size` characters; 0 (path unchanged) when the
// variable is unset or the expansion does not fit.
int ExpandEnvVar(char* path, size_t size);
char* cleanScriptPath(const char* text);

// Line and value readers.
char* zelfgets(FILE* stream, char** buffer, int* size);
char* zelfgetsclean(FILE* stream, char** buffer, int* size, int flag);
char* MyFgets2(char* buffer, int size, FILE* stream);
char* MyFgets4(char* buffer, int size, FILE* stream, int flag);
char* MyFgets(char* buffer, int size, FILE* stream);
char* MyFgets3(char* buffer, int size, int* count, FILE* stream);
void FlushLine(char* line, FILE* stream, const char* next);
void StrCatAndFlushIfNecessary(char* line, const char* addition, FILE* stream, const char* next, int limit);
int GetValues(FILE* stream, double* reals, int n, int* ints, int m, const char* message);
double GetAsciiReal(FILE* stream, double minimum, double maximum, const char* fileName);
int GetAsciiInteger(FILE* stream, int minimum, int maximum, const char* fileName);
void IgnoreComment(FILE* stream);
}
