/*
 * Refuses pthread_create calls with EAGAIN while a flag is set and counts them. Flag and count are
 * process-wide, so scopes must not overlap: the first to end lets threads start again.
 */
#include "thread_creation_failure.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {
std::atomic<bool> g_failing{false};
std::atomic<int> g_refused{0};
}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  if (g_failing.load()) {
    ++g_refused;
    return EAGAIN;
  }
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  // RTLD_NEXT finds the definition after this one in the search order; a call by name would come
  // back here.
  static const Create next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  return next(thread, attr, start, arg);
}

namespace quorl::test {

ThreadCreationFailure::ThreadCreationFailure() {
  // Zeroed before the flag goes up, so that no refusal of this scope is lost.
  g_refused = 0;
  g_failing = true;
}

ThreadCreationFailure::~ThreadCreationFailure() { g_failing = false; }

int ThreadCreationFailure::refused() const { return g_refused.load(); }

}  // namespace quorl::test
