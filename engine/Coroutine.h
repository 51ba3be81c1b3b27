// The C++20 coroutine types wherever the standard library has them. The browser build's library
// (libc++ 13) still keeps them in <experimental/coroutine>; the compiler accepts them from std as
// long as both names mean the same types, so they are brought into std there.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
