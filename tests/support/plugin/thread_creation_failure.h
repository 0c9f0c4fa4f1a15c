// Makes thread creation fail in this process while an object lives, so that
// a test can see what a plug-in does when its worker cannot be started.
// Linking this file interposes pthread_create for the whole test program;
// outside such a scope every call goes on to the real one.
#pragma once

namespace quorl::test {

class ThreadCreationFailure {
 public:
  ThreadCreationFailure();
  ~ThreadCreationFailure();
  ThreadCreationFailure(const ThreadCreationFailure&) = delete;
  ThreadCreationFailure& operator=(const ThreadCreationFailure&) = delete;

  // Thread creations refused so far in this scope.
  int refused() const;
};

}  // namespace quorl::test
