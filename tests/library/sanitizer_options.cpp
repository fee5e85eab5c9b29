// Under AddressSanitizer, the leak check at exit walks every thread's dynamic
// TLS blocks as the sanitizer recorded them from __tls_get_addr. With this
// toolchain and C library, that record goes wrong for blocks of libraries
// loaded by dlopen (as this program loads librastello.so), and the leak check
// crashes on a bogus range. Not recording them keeps the leak check working;
// the options from the environment still apply on top.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
