// Every heap function of the C++ run-time (and, on an unsanitised glibc build, of the C
// library) and the mutex lock, replaced by ones that count their calls while gCounting is set:
// on every thread, or with gCountMarkedThreadsOnly only on threads that set
// tCountThisThread. A test program includes this in exactly one of its sources; where
// BRAKKEL_COUNT_C_FUNCTIONS stays undefined (a sanitizer owns the C functions; on Windows the
// C run-time is linked in statically) only the C++ functions count.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <atomic>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRAKKEL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRAKKEL_SANITIZED 1
#endif
#endif

#if defined(__GLIBC__) && !defined(BRAKKEL_SANITIZED)
#define BRAKKEL_COUNT_C_FUNCTIONS 1
#include <dlfcn.h>
#include <pthread.h>
#endif

namespace {

std::atomic<bool> gCounting{false};
// With this set, only the threads that set tCountThisThread count.
std::atomic<bool> gCountMarkedThreadsOnly{false};
thread_local bool tCountThisThread = false;
std::atomic<int64_t> gHeapCalls{0};
std::atomic<int64_t> gLockCalls{0};

bool counting() {
  return gCounting.load(std::memory_order_relaxed) &&
         (tCountThisThread || !gCountMarkedThreadsOnly.load(std::memory_order_relaxed));
}

void noteHeap() {
  if (counting()) gHeapCalls.fetch_add(1, std::memory_order_relaxed);
}

// Out of line, so the compiler does not pair our operator new with free().
__attribute__((noinline)) void* rawAllocate(size_t size) { return malloc(size ? size : 1); }
__attribute__((noinline)) void rawRelease(void* p) { free(p); }

}  // namespace

// ---- C++ run-time --------------------------------------------------------------------

void* operator new(size_t size) {
  noteHeap();
  if (void* p = rawAllocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  noteHeap();
  return rawAllocate(size);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  if (p) noteHeap();
  rawRelease(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

// ---- C library (glibc, unsanitised) ---------------------------------------------------

#if defined(BRAKKEL_COUNT_C_FUNCTIONS)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t size) {
  noteHeap();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  noteHeap();
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  noteHeap();
  return __libc_realloc(p, size);
}
void free(void* p) {
  if (p) noteHeap();
  __libc_free(p);
}
void* aligned_alloc(size_t alignment, size_t size) {
  noteHeap();
  return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) {
  noteHeap();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  noteHeap();
  void* p = __libc_memalign(alignment, size);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}

using MutexLock = int (*)(pthread_mutex_t*);
MutexLock realMutexLock() {
  static const MutexLock real = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  return real;
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
  if (counting()) gLockCalls.fetch_add(1, std::memory_order_relaxed);
  return realMutexLock()(mutex);
}
}
#endif
