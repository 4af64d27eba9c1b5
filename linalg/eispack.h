// eispack: the real generalized eigenproblem a x = lambda b x by the QZ algorithm, for the
// small dense pairs of the eigenvalue iteration. No state; everything works in place.
#pragma once

#include <cstdint>

#include "containers/matrixd.h"
#include "containers/vectord.h"

// Eigenvalue j is (alfr(j) + i alfi(j)) / beta(j) with beta(j) >= 0; beta(j) = 0 is an
// infinite eigenvalue. A complex pair sits at j, j + 1 with alfi(j) > 0 > alfi(j + 1).
// With matz non-zero, column j of z is the eigenvector of a real eigenvalue j, scaled to
// a largest component of +-1; columns j and j + 1 of a complex pair hold the real and the
// imaginary part of the vector of eigenvalue j, scaled to a largest modulus of 1.
// a and b are destroyed (a quasi-triangular, b triangular or the back-substituted vectors).
// ierr is 0, or j when the iteration budget ran out at eigenvalue j: then j + 1 .. n are
// right and no vectors are made. Orders of a and b that differ: "B: Size Mismatch".
void eispack_rgg(matrixd& a, matrixd& b, vectord& alfr, vectord& alfi, vectord& beta, uint16_t matz,
                 matrixd& z, uint16_t& ierr);

// The four stages the driver calls in turn; n is the row count of a, and every operand
// must already have that order. qzit leaves its b threshold in b(n, 1) for the last two.
void qzhes(matrixd& a, matrixd& b, uint8_t matz, matrixd& z);
void qzit(matrixd& a, matrixd& b, double eps1, uint8_t matz, matrixd& z, uint16_t& ierr);
void qzval(matrixd& a, matrixd& b, vectord& alfr, vectord& alfi, vectord& beta, uint8_t matz,
           matrixd& z);
void qzvec(matrixd& a, matrixd& b, const vectord& alfr, const vectord& alfi, const vectord& beta,
           matrixd& z);
// The roundoff unit the thresholds scale by: 9.992007221626409e-16 |x|.
double epslon(double x);

int eispack_register();
