#pragma once
// The dense work array of the built-in solver, kept by the caller between
// iterations so that the largest allocation of a step (the packed normal
// matrix, 4·P·(P+1) bytes) is made and first touched once per run.

#include <cstddef>
#include <memory>

namespace stratovel {

class SolverWorkspace {
 public:
  // At least `count` doubles with unspecified contents, valid until the next
  // call. Grows, never shrinks; throws std::bad_alloc when memory runs out.
  double* Matrix(std::size_t count) {
    if (count > capacity_) {
      matrix_.reset();
      matrix_.reset(new double[count]);
      capacity_ = count;
    }
    return matrix_.get();
  }
  std::size_t Capacity() const { return capacity_; }

 private:
  std::unique_ptr<double[]> matrix_;
  std::size_t capacity_ = 0;
};

}  // namespace stratovel
