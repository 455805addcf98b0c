#pragma once
// Defaults of the address and leak sanitizers for the test programs (ASAN_OPTIONS still overrides them).
// Include once per program, in the file that holds its main.
//
// intercept_tls_get_addr=0: the sanitizer runtime of GCC up to 13 guesses the bounds of a thread-local
// block that the loader gives a library loaded at run time (the broker stand-ins, Qt's plugins) from the
// block's address; when the address lands at 16 bytes into a page it reads two words of the allocator as
// bounds, and the leak checker's tracer crashes on them after every test has passed. Without the guess
// such blocks are still reached through the allocator, as every heap block is.

#if defined(__SANITIZE_ADDRESS__)
#define VARNOK_ASAN_DEFAULTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOK_ASAN_DEFAULTS 1
#endif
#endif

#ifdef VARNOK_ASAN_DEFAULTS
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
