// Which sanitiser instruments this build, asked the same way under GCC and clang: GCC defines
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang answers __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KV_ASAN_BUILD 1
#endif
#if defined(__SANITIZE_THREAD__)
#define KV_TSAN_BUILD 1
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(KV_ASAN_BUILD)
#define KV_ASAN_BUILD 1
#endif
#if __has_feature(thread_sanitizer) && !defined(KV_TSAN_BUILD)
#define KV_TSAN_BUILD 1
#endif
#endif
