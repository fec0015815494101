/*
 * Runs one stored start-up function, at most once per process.
 */
#include "korvax/plugin/startup.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>

namespace korvax::plugin {
namespace {

std::atomic<StartupFunc> registeredStartup{nullptr};
std::once_flag startupOnce;

void runRegisteredStartup() noexcept {
  StartupFunc startup = registeredStartup.load();
  // Returning here still completes startupOnce, so a function stored later never runs.
  if (startup == nullptr) return;
  try {
    startup();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvax: start-up registration failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "korvax: start-up registration failed: unknown fault\n");
  }
}

}  // namespace

bool RunStartup(StartupFunc startup) noexcept {
  // Must precede the call below, which reads the pointer.
  registeredStartup.store(startup);
  awaitStartup();
  return true;
}

void awaitStartup() noexcept {
  try {
    // Faults are caught inside the callee, because call_once would let a later call retry after an
    // escaping exception.
    std::call_once(startupOnce, runRegisteredStartup);
  } catch (...) {
    // call_once itself failing (no threads support) leaves the factory empty.
  }
}

}  // namespace korvax::plugin
