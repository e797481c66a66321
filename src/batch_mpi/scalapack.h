#pragma once
// The few BLACS and ScaLAPACK routines the distributed Cholesky calls (the
// Debian libraries ship no C header for them). The Fortran routines take
// every argument by address and, after the last one, the lengths of their
// character arguments by value.

#include <cstddef>

extern "C" {

void Cblacs_get(int context, int what, int* value);
void Cblacs_gridinit(int* context, const char* order, int rows, int columns);
void Cblacs_gridinfo(int context, int* rows, int* columns, int* row, int* column);
void Cblacs_gridexit(int context);

int numroc_(const int* n, const int* block, const int* coordinate, const int* sourceCoordinate,
            const int* processes);
void descinit_(int* descriptor, const int* rows, const int* columns, const int* rowBlock,
               const int* columnBlock, const int* sourceRow, const int* sourceColumn,
               const int* context, const int* leadingDimension, int* info);

void pdpotrf_(const char* uplo, const int* n, double* a, const int* ia, const int* ja,
              const int* descA, int* info, std::size_t uploLength);
void pdpotrs_(const char* uplo, const int* n, const int* rightHandSides, const double* a,
              const int* ia, const int* ja, const int* descA, double* b, const int* ib,
              const int* jb, const int* descB, int* info, std::size_t uploLength);
void pdtrtri_(const char* uplo, const char* diag, const int* n, double* a, const int* ia,
              const int* ja, const int* descA, int* info, std::size_t uploLength,
              std::size_t diagLength);
}
