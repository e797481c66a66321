/*
 * Wraps CHOLMOD's supernodal Cholesky factorisation. The constructor converts the matrix and
 * analyses its pattern, which fixes the ordering and the predicted cost; Factorise then computes
 * values that Solve and InverseDiagonal read. Refill swaps in new values while the analysis stays,
 * and needs another Factorise to take effect. The matrix, the factor and CHOLMOD's settings live
 * in one State, and library errors become exceptions through Check.
 */
#include "engine/solver/sparse_cholesky.h"

#include <suitesparse/cholmod.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/solver/nested_dissection.h"
#include "engine/solver/selected_inversion.h"

namespace stratovel {

static_assert(std::is_same_v<SuiteSparse_long, std::int64_t>,
              "the factor's indices are handed on as 64-bit integers");

// Owns what CHOLMOD allocates. The factor and matrix are freed through the same common that made
// them, and before cholmod_l_finish closes it.
struct SparseCholesky::State {
  cholmod_common common{};
  cholmod_sparse* matrix = nullptr;
  cholmod_factor* factor = nullptr;
  bool started = false;

  ~State() {
    // Without a successful start there is nothing to free, and common is not yet fit to pass to
    // CHOLMOD.
    if (!started) return;
    cholmod_l_free_factor(&factor, &common);
    cholmod_l_free_sparse(&matrix, &common);
    cholmod_l_finish(&common);
  }
};

namespace {

// The selected inversion takes about twice the factorisation's flops.
constexpr double kFactorAndInversionFlops = 3.0;
constexpr double kBytesPerWord = 8.0;  // a double or a 64-bit index
// The compressed matrix: a 64-bit row index and a value per entry.
constexpr double kMatrixBytesPerEntry = 16.0;
// Index words per supernode beside the factor's own (CHOLMOD's super, pi
// and px arrays).
constexpr std::size_t kSupernodeIndexWords = 3;

const char* OrderingNameOf(int ordering) {
  switch (ordering) {
    case CHOLMOD_NATURAL:
      return "natural";
    case CHOLMOD_GIVEN:
      return "SCOTCH";
    case CHOLMOD_AMD:
      return "AMD";
    case CHOLMOD_METIS:
      return "METIS";
    case CHOLMOD_NESDIS:
      return "NESDIS";
    case CHOLMOD_COLAMD:
      return "COLAMD";
    default:
      return "other";
  }
}

// A view, not a copy: the pointers stay valid only while the factor does, and writes through
// Values change the factor itself. After the analysis alone the factor is symbolic, so only its
// structure can be used.
SupernodalFactor SupernodesOf(const cholmod_factor& factor) {
  SupernodalFactor view;
  view.SupernodeCount = static_cast<std::int64_t>(factor.nsuper);
  view.FirstColumn = static_cast<const std::int64_t*>(factor.super);
  view.RowStart = static_cast<const std::int64_t*>(factor.pi);
  view.RowIndex = static_cast<const std::int64_t*>(factor.s);
  view.ValueStart = static_cast<const std::int64_t*>(factor.px);
  view.Values = static_cast<double*>(factor.x);
  return view;
}

void Check(const cholmod_common& c, const char* step) {
  const int status = c.status;
  if (status == CHOLMOD_OUT_OF_MEMORY) throw std::bad_alloc();
  // CHOLMOD's errors are negative and its warnings positive, so a matrix that is not positive
  // definite passes here and Factorise has to test for it.
  if (status < CHOLMOD_OK)
    throw std::logic_error(std::string("CHOLMOD ") + step + " failed: status " +
                           std::to_string(status));
}

// The lower triangle in CHOLMOD's compressed columns.
cholmod_sparse* Convert(cholmod_common& c, int n, const std::vector<int>& rows,
                        const std::vector<int>& columns, const std::vector<double>& values) {
  const std::size_t entries = values.size();
  // The -1 marks a symmetric matrix of which only the lower triangle is stored.
  cholmod_triplet* triplet = cholmod_l_allocate_triplet(
      static_cast<std::size_t>(n), static_cast<std::size_t>(n), entries, -1, CHOLMOD_REAL, &c);
  Check(c, "allocation");
  auto* i = static_cast<SuiteSparse_long*>(triplet->i);
  auto* j = static_cast<SuiteSparse_long*>(triplet->j);
  auto* x = static_cast<double*>(triplet->x);
  for (std::size_t e = 0; e < entries; ++e) {
    // The caller counts from 1 and CHOLMOD from 0: entry (3, 1) becomes (2, 0).
    i[e] = rows[e] - 1;
    j[e] = columns[e] - 1;
    x[e] = values[e];
  }
  // The allocation sets only the room for entries; the conversion reads this count.
  triplet->nnz = entries;
  cholmod_sparse* matrix = cholmod_l_triplet_to_sparse(triplet, entries, &c);
  // Freed before the check, so that a failed conversion does not leak the triplets when Check
  // throws.
  cholmod_l_free_triplet(&triplet, &c);
  Check(c, "conversion");
  return matrix;
}

}  // namespace

// Converts the new entries first and compares compressed forms, so the order in which the caller
// lists them does not matter.
bool SparseCholesky::Refill(int n, const std::vector<int>& rows, const std::vector<int>& columns,
                            const std::vector<double>& values) {
  const cholmod_sparse& old = *state_->matrix;
  const auto entries = static_cast<std::size_t>(cholmod_l_nnz(state_->matrix, &state_->common));
  // Settles a different size cheaply, and keeps the comparisons below within the old arrays.
  if (static_cast<std::size_t>(n) != old.ncol || values.size() != entries) return false;
  cholmod_sparse* matrix = Convert(state_->common, n, rows, columns, values);
  const auto* p = static_cast<const SuiteSparse_long*>(matrix->p);
  const auto* i = static_cast<const SuiteSparse_long*>(matrix->i);
  const auto* oldP = static_cast<const SuiteSparse_long*>(old.p);
  const auto* oldI = static_cast<const SuiteSparse_long*>(old.i);
  // For n = 2 with entries (1,1), (2,1) and (2,2), p is {0, 2, 3} and i is {0, 1, 1}. Both must
  // agree, since the factor's structure was laid out for exactly these positions.
  const bool same = std::equal(p, p + n + 1, oldP) && std::equal(i, i + p[n], oldI);
  if (same) std::swap(matrix, state_->matrix);
  // After a swap this frees the old matrix, otherwise the rejected new one.
  cholmod_l_free_sparse(&matrix, &state_->common);
  return same;
}

SparseCholesky::SparseCholesky(int n, const std::vector<int>& rows, const std::vector<int>& columns,
                               const std::vector<double>& values, SparseOrdering ordering)
    : state_(new State) {
  try {
    cholmod_common& c = state_->common;
    cholmod_l_start(&c);
    state_->started = true;
    c.print = 0;  // errors come back as exceptions, never on the terminal
    // Forces the supernodal form even where CHOLMOD would pick the simplicial one, because
    // SupernodesOf reads the supernode arrays.
    c.supernodal = CHOLMOD_SUPERNODAL;
    c.final_ll = 1;  // keep L·Lᵀ: the selected inversion reads L
    // Stops at the first failure; Factorise reports false then, and the rest of the factor would
    // be wasted work.
    c.quick_return_if_not_posdef = 1;

    const std::size_t entries = values.size();
    state_->matrix = Convert(c, n, rows, columns, values);
    // SCOTCH's order when asked for and had; CHOLMOD's own choice otherwise.
    std::vector<std::int64_t> order;
    if (ordering == SparseOrdering::NestedDissection)
      order = NestedDissectionOrder(n, rows, columns);
    if (!order.empty()) {
      // Limits the analysis to the given order, so CHOLMOD does not try its own orderings against
      // it.
      c.nmethods = 1;
      c.method[0].ordering = CHOLMOD_GIVEN;
      c.postorder = 1;
    }
    state_->factor = cholmod_l_analyze_p(
        state_->matrix, order.empty() ? nullptr : reinterpret_cast<SuiteSparse_long*>(order.data()),
        nullptr, 0, &c);
    Check(c, "analysis");

    const cholmod_factor& symbolic = *state_->factor;
    // These figures come from the symbolic analysis, so a caller can weigh the cost before any
    // numeric work.
    factorFlops_ = c.fl;
    factorEntries_ = static_cast<double>(symbolic.xsize);
    orderingName_ = OrderingNameOf(c.method[c.selected].ordering);
    predicted_.Flops = kFactorAndInversionFlops * factorFlops_;
    // The factor and its supernodes' index arrays, the largest update block,
    // the matrix with its permuted copy, and the selected inversion's work.
    const double matrixBytes =
        kMatrixBytesPerEntry * static_cast<double>(entries) + kBytesPerWord * n;
    // With 1000 values, 200 row indices and 10 supernodes the factor takes 8·(1000 + 200 + 3·10) =
    // 9840 bytes; 100 entries at n = 20 add 16·100 + 8·20 = 1760.
    heldBytes_ = kBytesPerWord * static_cast<double>(symbolic.xsize + symbolic.ssize +
                                                     kSupernodeIndexWords * symbolic.nsuper) +
                 matrixBytes;
    predicted_.Bytes = heldBytes_ + matrixBytes +
                       kBytesPerWord * static_cast<double>(symbolic.maxcsize) +
                       SelectedInversionBytes(SupernodesOf(symbolic));
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the state is released
    // here.
    delete state_;
    throw;
  }
}

SparseCholesky::~SparseCholesky() {
  delete state_;
}

bool SparseCholesky::Factorise() {
  cholmod_common& c = state_->common;
  cholmod_l_factorize(state_->matrix, state_->factor, &c);
  // Factorising writes fresh values of L over any inverse left by InverseDiagonal, so Solve is
  // allowed again.
  inverted_ = false;
  if (c.status == CHOLMOD_NOT_POSDEF) return false;
  Check(c, "factorisation");
  // minor is the column where the factorisation broke down, and equals n when it got through all
  // of them.
  return state_->factor->minor == state_->factor->n;
}

void SparseCholesky::Solve(std::vector<double>& rhs) {
  if (inverted_) throw std::logic_error("SparseCholesky::Solve after InverseDiagonal");
  cholmod_common& c = state_->common;
  // A header around the caller's vector, so the right-hand side is not copied. Its length must be
  // the matrix order.
  cholmod_dense b{};
  b.nrow = b.d = rhs.size();
  b.ncol = 1;
  b.nzmax = rhs.size();
  b.x = rhs.data();
  b.xtype = CHOLMOD_REAL;
  b.dtype = CHOLMOD_DOUBLE;
  // CHOLMOD_A solves the whole system, including the fill-reducing permutation, so rhs and
  // solution stay in the caller's order.
  cholmod_dense* x = cholmod_l_solve(CHOLMOD_A, state_->factor, &b, &c);
  Check(c, "solve");
  std::copy_n(static_cast<const double*>(x->x), rhs.size(), rhs.begin());
  cholmod_l_free_dense(&x, &c);
}

std::vector<double> SparseCholesky::InverseDiagonal() {
  const cholmod_factor& factor = *state_->factor;
  // Set before the inversion starts, so that Solve refuses a partly overwritten factor if the
  // inversion throws.
  inverted_ = true;
  const std::vector<double> permuted = SelectedInversion(SupernodesOf(factor));
  // The factor is that of A with rows and columns in the order Perm.
  const auto* perm = static_cast<const SuiteSparse_long*>(factor.Perm);
  std::vector<double> diagonal(permuted.size());
  // With perm = {2, 0, 1}, permuted[0] belongs to unknown 2 and goes to diagonal[2].
  for (std::size_t k = 0; k < permuted.size(); ++k)
    diagonal[static_cast<std::size_t>(perm[k])] = permuted[k];
  return diagonal;
}

}  // namespace stratovel
