// COM for the span of one job on the calling thread (shell links and shell verbs need it).
#pragma once

namespace setup {

// Initialises COM on the calling thread; uninitialises it at the end of the scope when the
// initialisation succeeded (a thread that already had COM is balanced as well). Bound to its
// thread: neither copied nor moved.
class ComScope {
 public:
  ComScope();
  ~ComScope();
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool ok_;
};

}  // namespace setup
