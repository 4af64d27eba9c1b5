// vem_scope: frees a local record on every way out of its scope, a thrown recovery included.
// Fatal traps and reported errors throw; a record freed by hand on the normal path only
// would leak when a call between its making and its free throws.
#pragma once

// Declared next to the record it watches, which stays a plain value used as before:
//   strings text{};
//   strings_scope hold_text(text);
// Free must accept a record it has already freed (every free of the system does).
template <class T, void (*Free)(T&)>
class vem_scope {
 public:
  explicit vem_scope(T& record) : record_(record) {}
  ~vem_scope() { Free(record_); }
  vem_scope(const vem_scope&) = delete;
  vem_scope& operator=(const vem_scope&) = delete;

 private:
  T& record_;
};
