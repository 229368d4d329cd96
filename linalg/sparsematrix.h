// The runtime's one matrix type: dense column-major storage or sparse storage
// column by column (values and strictly increasing 0-based row indices), with
// the pivot vector of the last LU factorisation and the scale factors of
// equilibration.  Every array is allocated with malloc/calloc so that code that
// repoints the column arrays may release the originals with free.
#pragma once

struct SparseMatrix {
    int isSparse;         // 1: column lists; 0: dense
    double** colValues;   // sparse: values of each column (null until the first entry)
    int** colRows;        // sparse: 0-based rows of each column, strictly increasing
    int* diagPos;         // sparse: position of the pivot in each column after SparseLU
    int* colCount;        // sparse: stored entries per column
    int* colCapacity;     // sparse: allocated length per column
    double* dense;        // dense: nRows*nCols values, (i, j) at j*nRows + i
    int nCols;
    int nRows;
    int* pivots;          // pivot row per column of the last factorisation
    double* rowScale;     // equilibration row factors (nRows)
    double* colScale;     // equilibration column factors (nCols)
    int rowScaled;
    int colScaled;
    int* factorCounts;    // sparse: colCount of each column when SparseLU succeeded; -1 otherwise
};

extern "C" {
SparseMatrix* GetSparseMatrixPtr(int columns, int rows, int flag);
void FreeSparseMatrix(SparseMatrix* a);
void ResetSparseMatrix(SparseMatrix* a);

double GetMatValue(const SparseMatrix* a, int row, int col);
void SetMatValue(SparseMatrix* a, int row, int col, double value);
void GetMatAsDense(const SparseMatrix* a, double* dest);

void IncludeExpandedColumnToSparseMatrix(SparseMatrix* a, const double* x, int col);
void AddSparseColumns(const double* values, const int* rows, int length, SparseMatrix* a, int col,
                      double factor, int startRow);
void SubtractSparseColumns(const double* values, const int* rows, int length, SparseMatrix* a, int col,
                           double factor, int startRow);
double SparseSwapRowsInColumn(SparseMatrix* a, int col, int first, int second);

void SparseLU(SparseMatrix* a, int* info);
void SparseSolve(SparseMatrix* a, double* b);
int SparseMatVectMultiply(SparseMatrix* a, const double* x, double* y);
double MatrixNorm(SparseMatrix* a, const double* w);
void AddSparseMatrixProduct(const SparseMatrix* a, const SparseMatrix* b, SparseMatrix* c);

int sparse_check(const SparseMatrix* a);
void sparse_compare(const SparseMatrix* a, const double* dense);

int setusesparse_(int* value);
int getusesparse_(void);
}
