// The in-memory table store: six process-wide lists of named tables, either
// compiled into the model (source 1) or cached from a file read (source 2).
// Everything is copied: arrays are copied in, and every array handed out is a
// fresh malloc'ed copy that the caller releases with free().
#pragma once

#include <cstdint>

#include "tables/table_format.h"

enum : int32_t { TABLE_SOURCE_MODEL = 1, TABLE_SOURCE_CACHE = 2 };

extern "C" {
// Registration (source 1; the *_add2 forms take the source last).
void rtable0d_add(const char* name, int n, const double* values);
void rtable0d_add2(const char* name, int n, const double* values, const char* const* units, int source);
void rtablend_add(const char* name, int d, const int* points, const double* axes, const double* values,
                  const char* const* units);
void rtablend_add2(const char* name, int d, const int* points, const double* axes, const double* values,
                   const char* const* units, int source);
void rtable1d_add(const char* name, int n, const double* x, const double* y);
void rtable1d_add2(const char* name, int n, const double* x, const double* y, const char* const* units,
                   int source);
void rtable2d_add(const char* name, int nx, int ny, const double* x, const double* y, const double* values);
void rtable3d_add(const char* name, int nx, int ny, int nz, const double* x, const double* y, const double* z,
                  const double* values);
void rtablexy_add(const char* name, int rows, int cols, const double* values, const char* const* units);
void rtablexy_add2(const char* name, int rows, int cols, const double* values, const char* const* units,
                   int source);
void rtable_multi_line_add(const char* name, const char* const* lines, int n);
void rtable_multi_line_add2(const char* name, const char* const* lines, int n, int source);
void rtablemd_add(const char* name, int m, const int* points, const double* x, const double* curveValues,
                  const double* values, const char* const* units);
void rtablemd_add2(const char* name, int m, const int* points, const double* x, const double* curveValues,
                   const double* values, const char* const* units, int source);
void rtablem3d_add(const char* name, int p, int s, const int* pointsPerSlice, const int* slicesPerPart,
                   const double* x, const double* y, const double* z, const double* values,
                   const char* const* units);
void rtablem3d_add2(const char* name, int p, int s, const int* pointsPerSlice, const int* slicesPerPart,
                    const double* x, const double* y, const double* z, const double* values,
                    const char* const* units, int source);

// Existence among the compiled-in (source 1) tables: 1 or 0.
int rtable0d_exist(const char* name);
int rtablend_exist(const char* name, int* d);
int rtablexy_exist(const char* name);
int rtableml_exist(const char* name);
int rtablemd_exist(const char* name);
int rtablem3d_exist(const char* name);

// Axis names (tokens).  The returned list belongs to the stored entry.
char** rtable_add_tokens2(const char* name, int kind, const char* const* tokens, int n, int source);
char** rtable_add_tokens(const char* name, int kind, const char* const* tokens, int n);
int zel_get_table_tokens_from_memory(const char* name, char*** tokens, int* n, int source);

// Copy-out.  Results: sizes as documented, -1 when not found.
int rtable0d_from_memory(const char* name, int* n, double** values, int source);
int rtablend_from_memory(const char* name, int* d, int** points, double** axes, double** values,
                         TableHeader* header, int source);
int rtable1d_from_memory(const char* name, int* n, double** x, double** y, TableHeader* header, int source);
int rtable2d_from_memory(const char* name, int* nx, int* ny, double** x, double** y, double** values,
                         int source);
int rtable3d_from_memory(const char* name, int* nx, int* ny, int* nz, double** x, double** y, double** z,
                         double** values, int source);
int rtablexy_from_memory(const char* name, int* rows, int* cols, double** values, TableHeader* header,
                         int source);
int rtablemd_from_memory(const char* name, int** points, double** x, double** curveValues, double** values,
                         TableHeader* header, int source);
int rtablem3d_from_memory(const char* name, int* p, int** pointsPerSlice, int** slicesPerPart, double** x,
                          double** y, double** z, double** values, TableHeader* header, int source);
char** rtableml_from_memory(const char* name, int* n, const int* skipComment, int source);

// Units kept with a 0-D entry (entry 0: the unit of the values), or none.
// The 0-D reader uses it so that a cached table converts like its file.
const char* rtable0d_unit_from_memory(const char* name, int source);

// At-end cleaners (argument unused).
void FreeAll0DTablesInMemory(int code, int arg);
void FreeAllNDTablesInMemory(int code, int arg);
void FreeAllXYTablesInMemory(int code, int arg);
void FreeAllMultiLineTablesInMemory(int code, int arg);
void FreeAllMDTablesInMemory(int code, int arg);
void FreeAllM3DTablesInMemory(int code, int arg);
}

namespace zeltab {
// rtablend_from_memory and rtable1d_from_memory with the dimension message
// switched: a reader that goes on to the file when the name is kept with
// another dimension refuses nothing there and says nothing.
int ndTableFromMemory(const char* name, int* d, int** points, double** axes, double** values,
                      TableHeader* header, int source, bool report);
int table1dFromMemory(const char* name, int* n, double** x, double** y, TableHeader* header, int source,
                      bool report);
}  // namespace zeltab
