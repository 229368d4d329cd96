// Table files: format codes, the parsed header, opening a table file by name,
// unit conversion of table values, detection of a file's format and of its
// axis names, and the switch that decides whether tables read from files are
// kept in the in-memory store.
#pragma once

#include <cstdint>
#include <cstdio>

// Format codes, shared by the store, the readers and the table objects.
enum : int32_t {
    TABLE_FORMAT_1D = 0,          // 0..7: gridded 1-D .. 8-D
    TABLE_FORMAT_8D = 7,
    TABLE_FORMAT_T1D = 8,
    TABLE_FORMAT_XY = 9,
    TABLE_FORMAT_0D = 10,
    TABLE_FORMAT_T3D = 11,
    TABLE_FORMAT_RSM = 12,        // response-surface file (detection only)
    TABLE_FORMAT_MULTILINES = 13,
    TABLE_FORMAT_NONE = -1,
    TABLE_FORMAT_MISSING = -2     // neither a file nor a compiled-in table
};

// The header of one table file (or the units and tokens of a stored table).
// Unit and token lists are malloc'ed arrays of malloc'ed texts whose entries
// may be null.
struct TableHeader {
    int32_t format;       // -1 until a format line is read
    int32_t rows;         // -1 unless a "rows" line gave it
    int32_t columns;      // -1 unless a "columns" line gave it
    char** units;         // entry 0 table values, 1..d axes (XY: one per column)
    int32_t nUnits;
    char** tokens;        // entry k-1 names axis k
    int32_t nTokens;
    char* line;           // line buffer
    int32_t lineSize;
    int32_t convMessage;  // 1: report each conversion on the output stream
    int32_t dimDefined;   // axes known from a format line (unit/token lines allowed)
    int32_t dataLine;     // line number in the file of the first data line
};

extern "C" {
TableHeader* NewTableHeader(void);
void FreeTableHeader(TableHeader* h);

int TableFormatToDim_(const int* code);
int DimToTableFormat_(const int* dim);
const char* TableFormatName(int code);

int rtableStoreToCache_(const int* flag);
int GetStoreTablesInCache(void);

FILE* CommonFopen(const char* name, const char* mode);
int ReadTableHeader(FILE* f, TableHeader* h);
int CheckTableFormat(const char* name, int expected, int found);
int ReadTableNumbers(FILE* f, double* reals, int nReals, int* ints, int nInts, const char* message);
int ConvertTableUnits(const char* fileUnit, const char* expectedUnit, double* values, int n,
                      const char* description, int message);
int GetTableFormat(const char* name);
int zel_get_table_tokens(const char* name, char*** tokens, int* n);
}
