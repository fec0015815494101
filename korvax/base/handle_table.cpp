#include "korvax/base/handle_table.h"

#include <stdexcept>
#include <string>

namespace korvax {
namespace {

[[noreturn]] void unknownHandle(uintptr_t handle) {
  throw std::out_of_range("handle table: unknown handle " + std::to_string(handle));
}

}  // namespace

uintptr_t HandleTable::New(std::any value) {
  std::lock_guard lock(mu_);
  const uintptr_t handle = next_++;
  values_.emplace(handle, std::move(value));
  return handle;
}

std::any HandleTable::Value(uintptr_t handle) const {
  std::lock_guard lock(mu_);
  auto it = values_.find(handle);
  if (it == values_.end()) unknownHandle(handle);
  return it->second;
}

void HandleTable::Delete(uintptr_t handle) {
  std::lock_guard lock(mu_);
  if (values_.erase(handle) == 0) unknownHandle(handle);
}

}  // namespace korvax
