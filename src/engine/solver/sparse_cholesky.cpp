#include "engine/solver/sparse_cholesky.h"

#include <suitesparse/cholmod.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/solver/nested_dissection.h"
#include "engine/solver/selected_inversion.h"

namespace stratovel {

static_assert(std::is_same_v<SuiteSparse_long, std::int64_t>,
              "the factor's indices are handed on as 64-bit integers");

namespace {

// The lower triangle's entries in canonical order: by columns, rows
// ascending within each, 0-based. Start has n + 1 entries.
struct LowerPattern {
  std::vector<std::int64_t> Start;
  std::vector<std::int32_t> Row;
};

// A matrix given as coordinates, in canonical order: either the caller's
// arrays (when already canonical, the way the normal matrix is assembled) or
// a sorted copy with repeated coordinates summed.
struct CanonicalEntries {
  const int* Row = nullptr;  // 1-based, as given
  const int* Column = nullptr;
  const double* Value = nullptr;
  std::size_t Count = 0;
  std::vector<int> rows, columns;  // the copy, when one was needed
  std::vector<double> values;
};

CanonicalEntries Canonical(int n, const std::vector<int>& rows, const std::vector<int>& columns,
                           const std::vector<double>& values) {
  const std::size_t count = values.size();
  if (rows.size() != count || columns.size() != count)
    throw std::logic_error("SparseCholesky: the coordinate lists differ in length");
  bool ordered = true;
  for (std::size_t e = 0; e < count; ++e) {
    if (columns[e] < 1 || rows[e] < columns[e] || rows[e] > n)
      throw std::logic_error("SparseCholesky: entry (" + std::to_string(rows[e]) + ", " +
                             std::to_string(columns[e]) +
                             ") lies outside the lower triangle of order " + std::to_string(n));
    if (e > 0 &&
        (columns[e] < columns[e - 1] || (columns[e] == columns[e - 1] && rows[e] <= rows[e - 1])))
      ordered = false;
  }
  CanonicalEntries entries;
  if (ordered) {
    entries.Row = rows.data();
    entries.Column = columns.data();
    entries.Value = values.data();
    entries.Count = count;
    return entries;
  }
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return columns[a] != columns[b] ? columns[a] < columns[b] : rows[a] < rows[b];
  });
  for (std::size_t e : order) {
    if (!entries.rows.empty() && entries.rows.back() == rows[e] &&
        entries.columns.back() == columns[e]) {
      entries.values.back() += values[e];
      continue;
    }
    entries.rows.push_back(rows[e]);
    entries.columns.push_back(columns[e]);
    entries.values.push_back(values[e]);
  }
  entries.Row = entries.rows.data();
  entries.Column = entries.columns.data();
  entries.Value = entries.values.data();
  entries.Count = entries.values.size();
  return entries;
}

LowerPattern PatternOf(int n, const CanonicalEntries& entries) {
  LowerPattern pattern;
  pattern.Start.assign(static_cast<std::size_t>(n) + 1, 0);
  pattern.Row.resize(entries.Count);
  for (std::size_t e = 0; e < entries.Count; ++e) {
    ++pattern.Start[static_cast<std::size_t>(entries.Column[e])];
    pattern.Row[e] = entries.Row[e] - 1;
  }
  for (int c = 0; c < n; ++c) pattern.Start[c + 1] += pattern.Start[c];
  return pattern;
}

// Where each row and column of A stands in the factor's order: the inverse
// of the factor's permutation Perm (Perm[k] is the row of A at position k).
std::vector<std::int64_t> InversePermutation(const SuiteSparse_long* perm, std::size_t size) {
  std::vector<std::int64_t> inverse(size);
  for (std::size_t k = 0; k < size; ++k)
    inverse[static_cast<std::size_t>(perm[k])] = static_cast<std::int64_t>(k);
  return inverse;
}

// Whether every entry lies on the factor's structure once rows and columns
// are in the factor's order: entry (i, j) of A is entry (max, min) of their
// positions, and lies on L where that row is one of the rows of the
// supernode holding that column. Such a matrix is factorised exactly with
// the factor's analysis (the analysed matrix's own entries always lie on
// it); an entry off it would have no place in the factor.
bool OnFactorStructure(const cholmod_factor& factor, const CanonicalEntries& entries) {
  const auto size = static_cast<std::size_t>(factor.n);
  const auto* perm = static_cast<const SuiteSparse_long*>(factor.Perm);
  const auto* first = static_cast<const SuiteSparse_long*>(factor.super);
  const auto* rowStart = static_cast<const SuiteSparse_long*>(factor.pi);
  const auto* rowIndex = static_cast<const SuiteSparse_long*>(factor.s);
  const std::vector<std::int64_t> inverse = InversePermutation(perm, size);
  std::vector<std::int64_t> supernodeOf(size);
  for (std::size_t s = 0; s < factor.nsuper; ++s)
    for (auto j = first[s]; j < first[s + 1]; ++j)
      supernodeOf[static_cast<std::size_t>(j)] = static_cast<std::int64_t>(s);
  for (std::size_t e = 0; e < entries.Count; ++e) {
    const std::int64_t a = inverse[static_cast<std::size_t>(entries.Row[e] - 1)];
    const std::int64_t b = inverse[static_cast<std::size_t>(entries.Column[e] - 1)];
    const std::int64_t row = std::max(a, b), column = std::min(a, b);
    const auto s = static_cast<std::size_t>(supernodeOf[static_cast<std::size_t>(column)]);
    if (row < first[s + 1]) continue;  // the supernode's dense diagonal block
    if (!std::binary_search(rowIndex + rowStart[s], rowIndex + rowStart[s + 1],
                            static_cast<SuiteSparse_long>(row)))
      return false;
  }
  return true;
}

// Hands the heap's free memory back to the system: the arrays freed between
// steps are many below the size the allocator maps on its own, and would
// otherwise stay resident beside the factor.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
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

// The pattern alone as CHOLMOD's symmetric lower matrix, for the analysis.
cholmod_sparse* PatternMatrix(cholmod_common& c, int n, const LowerPattern& pattern) {
  const auto size = static_cast<std::size_t>(n);
  cholmod_sparse* matrix =
      cholmod_l_allocate_sparse(size, size, pattern.Row.size(), 1, 1, -1, CHOLMOD_PATTERN, &c);
  Check(c, "allocation");
  std::copy(pattern.Start.begin(), pattern.Start.end(), static_cast<SuiteSparse_long*>(matrix->p));
  std::copy(pattern.Row.begin(), pattern.Row.end(), static_cast<SuiteSparse_long*>(matrix->i));
  return matrix;
}

// P·A·Pᵀ as CHOLMOD's symmetric lower matrix with sorted columns, the form
// its supernodal factorisation reads: entry (i, j) of A goes to
// (max, min) of (inverse[i], inverse[j]). Two stable bucket passes (by row,
// then by column) sort every column.
cholmod_sparse* PermutedMatrix(cholmod_common& c, int n, const CanonicalEntries& entries,
                               const SuiteSparse_long* perm) {
  const auto size = static_cast<std::size_t>(n);
  const std::vector<std::int64_t> inverse = InversePermutation(perm, size);
  const std::size_t count = entries.Count;
  std::vector<std::int64_t> byRow(size + 1, 0);
  for (std::size_t e = 0; e < count; ++e) {
    const std::int64_t i = inverse[static_cast<std::size_t>(entries.Row[e] - 1)];
    const std::int64_t j = inverse[static_cast<std::size_t>(entries.Column[e] - 1)];
    ++byRow[static_cast<std::size_t>(std::max(i, j)) + 1];
  }
  for (std::size_t r = 0; r < size; ++r) byRow[r + 1] += byRow[r];
  std::vector<std::int32_t> column(count);
  std::vector<double> value(count);
  for (std::size_t e = 0; e < count; ++e) {
    const std::int64_t i = inverse[static_cast<std::size_t>(entries.Row[e] - 1)];
    const std::int64_t j = inverse[static_cast<std::size_t>(entries.Column[e] - 1)];
    const auto slot = static_cast<std::size_t>(byRow[static_cast<std::size_t>(std::max(i, j))]++);
    column[slot] = static_cast<std::int32_t>(std::min(i, j));
    value[slot] = entries.Value[e];
  }
  // byRow[r] is now the end of row r's run, the start of row r + 1's.
  cholmod_sparse* matrix = cholmod_l_allocate_sparse(size, size, count, 1, 1, -1, CHOLMOD_REAL, &c);
  Check(c, "allocation");
  auto* p = static_cast<SuiteSparse_long*>(matrix->p);
  auto* rowIndex = static_cast<SuiteSparse_long*>(matrix->i);
  auto* x = static_cast<double*>(matrix->x);
  std::fill(p, p + size + 1, 0);
  for (std::size_t e = 0; e < count; ++e) ++p[static_cast<std::size_t>(column[e]) + 1];
  for (std::size_t k = 0; k < size; ++k) p[k + 1] += p[k];
  std::vector<std::int64_t> next(p, p + size);
  std::size_t e = 0;
  for (std::size_t r = 0; r < size; ++r)
    for (; e < static_cast<std::size_t>(byRow[r]); ++e) {
      const auto slot = static_cast<std::size_t>(next[static_cast<std::size_t>(column[e])]++);
      rowIndex[slot] = static_cast<SuiteSparse_long>(r);
      x[slot] = value[e];
    }
  return matrix;
}

// The selected inversion takes about twice the factorisation's flops.
constexpr double kFactorAndInversionFlops = 3.0;
constexpr double kBytesPerWord = 8.0;  // a double or a 64-bit index
// The permuted matrix: a 64-bit row index and a value per entry.
constexpr double kMatrixBytesPerEntry = 16.0;
// The symbolic factor's words per column (Perm, ColCount, the column
// pointers and the supernodes' index arrays' share) and per supernode
// (CHOLMOD's super, pi and px arrays).
constexpr double kSymbolicWordsPerColumn = 4.0;
constexpr double kSymbolicWordsPerSupernode = 3.0;
// CHOLMOD's supernodal factorisation: its update block (maxcsize doubles)
// and about this many words per column of maps, flags and heads.
constexpr double kNumericWorkWordsPerColumn = 8.0;
// The solve's vectors and the inverse's diagonal, n doubles each.
constexpr double kSolveVectors = 3.0;
// OpenBLAS's buffers for its threads' matrix products, once they have run:
// up to about 160 MB resident with 15 threads (bench_scaling), but on a small
// factor the products touch no more than about half the factor's size.
constexpr double kBlasBufferBytes = 160.0 * 1024 * 1024;
constexpr double kBlasBufferShareOfFactor = 0.5;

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

}  // namespace

double SparseStepBytes::Largest() const {
  return std::max({Factorisation, Solve, Inversion});
}

struct SparseCholesky::State {
  cholmod_common common{};
  cholmod_factor* factor = nullptr;    // symbolic, or with values after Factorise
  cholmod_sparse* permuted = nullptr;  // P·A·Pᵀ until Factorise
  bool started = false;

  // Keeps the analysis and drops the factor's values (CHOLMOD keeps the
  // supernodal structure of a factor turned back into a pattern).
  void DropValues() {
    if (factor == nullptr || factor->xtype == CHOLMOD_PATTERN) return;
    cholmod_l_change_factor(CHOLMOD_PATTERN, 1, 1, 1, 1, factor, &common);
    Check(common, "release of the factor");
  }

  ~State() {
    if (!started) return;
    cholmod_l_free_factor(&factor, &common);
    cholmod_l_free_sparse(&permuted, &common);
    cholmod_l_finish(&common);
  }
};

bool SparseCholesky::Refill(int n, const std::vector<int>& rows, const std::vector<int>& columns,
                            const std::vector<double>& values) {
  if (static_cast<std::size_t>(n) != state_->factor->n) return false;
  const CanonicalEntries entries = Canonical(n, rows, columns, values);
  if (!OnFactorStructure(*state_->factor, entries)) return false;
  cholmod_common& c = state_->common;
  state_->DropValues();
  cholmod_l_free_sparse(&state_->permuted, &c);
  ReturnFreedMemory();
  state_->permuted =
      PermutedMatrix(c, n, entries, static_cast<const SuiteSparse_long*>(state_->factor->Perm));
  inverted_ = false;
  return true;
}

SparseCholesky::SparseCholesky(int n, const std::vector<int>& rows, const std::vector<int>& columns,
                               const std::vector<double>& values, SparseOrdering ordering)
    : state_(new State) {
  try {
    cholmod_common& c = state_->common;
    cholmod_l_start(&c);
    state_->started = true;
    c.print = 0;  // errors come back as exceptions, never on the terminal
    c.supernodal = CHOLMOD_SUPERNODAL;
    c.final_ll = 1;  // keep L·Lᵀ: the selected inversion reads L
    c.quick_return_if_not_posdef = 1;

    const CanonicalEntries entries = Canonical(n, rows, columns, values);
    // SCOTCH's order when asked for and had; CHOLMOD's own choice otherwise.
    std::vector<std::int64_t> order;
    if (ordering == SparseOrdering::NestedDissection)
      order = NestedDissectionOrder(n, rows, columns);
    if (!order.empty()) {
      c.nmethods = 1;
      c.method[0].ordering = CHOLMOD_GIVEN;
      c.postorder = 1;
    }
    cholmod_sparse* pattern = PatternMatrix(c, n, PatternOf(n, entries));
    state_->factor = cholmod_l_analyze_p(
        pattern, order.empty() ? nullptr : reinterpret_cast<SuiteSparse_long*>(order.data()),
        nullptr, 0, &c);
    cholmod_l_free_sparse(&pattern, &c);
    Check(c, "analysis");
    order = {};
    cholmod_l_free_work(&c);
    ReturnFreedMemory();
    state_->permuted =
        PermutedMatrix(c, n, entries, static_cast<const SuiteSparse_long*>(state_->factor->Perm));

    const cholmod_factor& symbolic = *state_->factor;
    factorFlops_ = c.fl;
    factorEntries_ = static_cast<double>(symbolic.xsize);
    orderingName_ = OrderingNameOf(c.method[c.selected].ordering);
    predicted_.Flops = kFactorAndInversionFlops * factorFlops_;
    const double columnsN = static_cast<double>(n);
    const double factorBytes = kBytesPerWord * factorEntries_;
    const double kept =
        std::min(kBlasBufferBytes, kBlasBufferShareOfFactor * factorBytes) +
        kBytesPerWord * (static_cast<double>(symbolic.ssize) + kSymbolicWordsPerColumn * columnsN +
                         kSymbolicWordsPerSupernode * static_cast<double>(symbolic.nsuper));
    const double matrixBytes =
        kMatrixBytesPerEntry * static_cast<double>(entries.Count) + kBytesPerWord * (columnsN + 1);
    steps_.Factorisation = kept + factorBytes + matrixBytes +
                           kBytesPerWord * (static_cast<double>(symbolic.maxcsize) +
                                            kNumericWorkWordsPerColumn * columnsN);
    steps_.Solve = kept + factorBytes + kBytesPerWord * kSolveVectors * columnsN;
    steps_.Inversion = kept + factorBytes + SelectedInversionBytes(SupernodesOf(symbolic)) +
                       kBytesPerWord * columnsN;
    predicted_.Bytes = steps_.Largest();
  } catch (...) {
    delete state_;
    throw;
  }
}

SparseCholesky::~SparseCholesky() {
  delete state_;
}

double SparseCholesky::HeldBytes() const {
  const cholmod_factor* factor = state_->factor;
  double bytes = 0.0;
  if (factor != nullptr) {
    bytes += kBytesPerWord * (static_cast<double>(factor->ssize) +
                              kSymbolicWordsPerColumn * static_cast<double>(factor->n) +
                              kSymbolicWordsPerSupernode * static_cast<double>(factor->nsuper));
    if (factor->xtype != CHOLMOD_PATTERN)
      bytes += kBytesPerWord * static_cast<double>(factor->xsize);
  }
  if (state_->permuted != nullptr)
    bytes += kMatrixBytesPerEntry * static_cast<double>(state_->permuted->nzmax) +
             kBytesPerWord * static_cast<double>(state_->permuted->ncol + 1);
  return bytes;
}

bool SparseCholesky::Factorise() {
  cholmod_common& c = state_->common;
  if (state_->permuted == nullptr)
    throw std::logic_error("SparseCholesky::Factorise without new values (Refill first)");
  double beta[2] = {0.0, 0.0};
  cholmod_l_super_numeric(state_->permuted, nullptr, beta, state_->factor, &c);
  const int status = c.status;
  // The matrix is in the factor now; neither it nor the work space is needed
  // by the solve or the inversion.
  cholmod_l_free_sparse(&state_->permuted, &c);
  cholmod_l_free_work(&c);
  ReturnFreedMemory();
  inverted_ = false;
  if (status == CHOLMOD_NOT_POSDEF) return false;
  c.status = status;
  Check(c, "factorisation");
  return state_->factor->minor == state_->factor->n;
}

void SparseCholesky::Solve(std::vector<double>& rhs) {
  if (inverted_) throw std::logic_error("SparseCholesky::Solve after InverseDiagonal");
  if (state_->factor->xtype == CHOLMOD_PATTERN)
    throw std::logic_error("SparseCholesky::Solve before Factorise");
  cholmod_common& c = state_->common;
  cholmod_dense b{};
  b.nrow = b.d = rhs.size();
  b.ncol = 1;
  b.nzmax = rhs.size();
  b.x = rhs.data();
  b.xtype = CHOLMOD_REAL;
  b.dtype = CHOLMOD_DOUBLE;
  cholmod_dense* x = cholmod_l_solve(CHOLMOD_A, state_->factor, &b, &c);
  Check(c, "solve");
  std::copy_n(static_cast<const double*>(x->x), rhs.size(), rhs.begin());
  cholmod_l_free_dense(&x, &c);
  cholmod_l_free_work(&c);
}

std::vector<double> SparseCholesky::InverseDiagonal() {
  const cholmod_factor& factor = *state_->factor;
  if (inverted_ || factor.xtype == CHOLMOD_PATTERN)
    throw std::logic_error("SparseCholesky::InverseDiagonal without a factor");
  inverted_ = true;
  const std::vector<double> permuted = SelectedInversion(SupernodesOf(factor));
  // The inverse's other entries serve nothing more: between steps only the
  // analysis stays.
  state_->DropValues();
  ReturnFreedMemory();
  // The factor is that of A with rows and columns in the order Perm.
  const auto* perm = static_cast<const SuiteSparse_long*>(factor.Perm);
  std::vector<double> diagonal(permuted.size());
  for (std::size_t k = 0; k < permuted.size(); ++k)
    diagonal[static_cast<std::size_t>(perm[k])] = permuted[k];
  return diagonal;
}

}  // namespace stratovel
