// Table-file readers, one per table kind.  Each turns a table name into fresh
// malloc'ed arrays (released by the caller with free()), taken in this order
// from a table cached from an earlier file read, from the file itself, or
// from the table compiled into the model when no file opens; values are
// converted from the units the table declares into the units the caller
// expects (entry 0 the table values, then the axes in order; XY: one per
// column).
#pragma once

extern "C" {
int rtablend_(const char* name, int* d, int** points, double** axes, double** values,
              const char* const* units);
int rtable1du_(const char* name, int* n, double** x, double** y, const char* const* units);
int rtable1d_(const char* name, int* n, double** x, double** y);
int rtable2du_(const char* name, int* nx, int* ny, double** x, double** y, double** values,
               const char* const* units);
int rtable2d_(const char* name, int* nx, int* ny, double** x, double** y, double** values);
int rtable3du_(const char* name, int* nx, int* ny, int* nz, double** x, double** y, double** z,
               double** values, const char* const* units);
int rtable3d_(const char* name, int* nx, int* ny, int* nz, double** x, double** y, double** z,
              double** values);
int rtablemd_(const char* name, int** points, double** x, double** curveValues, double** values,
              const char* const* units);
int rtablem3d_(const char* name, int* p, int** pointsPerSlice, int** slicesPerPart, double** x, double** y,
               double** z, double** values, const char* const* units);
int rtablexy_(const char* name, int* rows, int* cols, double** values, const char* separators,
              const char* const* units);
int rtable0du_(const char* name, int* n, double** values, const char* const* unit);
int rtable0d_(const char* name, int* n, double** values);
char** rtableml_quiet(const char* name, int* n, const int* skipComment, int report);
char** rtableml_(const char* name, int* n, const int* skipComment);
}
