// Maps unique non-zero numbers to framework values across the C boundary.
#pragma once

#include <any>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace korvax {

class HandleTable {
 public:
  // Enters a value and returns a number never handed out before (never 0).
  uintptr_t New(std::any value);
  // The value behind `handle`; an unknown handle throws std::out_of_range.
  std::any Value(uintptr_t handle) const;
  // Removes `handle`; an unknown handle throws std::out_of_range.
  void Delete(uintptr_t handle);

 private:
  mutable std::mutex mu_;
  uintptr_t next_ = 1;
  std::unordered_map<uintptr_t, std::any> values_;
};

}  // namespace korvax
