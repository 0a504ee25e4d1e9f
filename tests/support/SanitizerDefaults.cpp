// Sanitizer defaults live in the binary, so that a test or a benchmark runs the
// same under ctest, by hand or in a debugger. Without sanitizers nothing asks
// for them.

extern "C" const char *__asan_default_options()
{
    // The engine's plug-ins ask for their thread-local blocks through
    // __tls_get_addr; tracking those makes the leak check at exit read
    // bogus blocks and crash, depending on how the binary happens to be laid out.
#ifdef VELMORA_SANITIZER_BENCH
    // Freed blocks held back to catch late uses would count in the resident
    // memory that benchmarks report.
    return "detect_leaks=1:intercept_tls_get_addr=0:quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
#else
    return "detect_leaks=1:intercept_tls_get_addr=0";
#endif
}

extern "C" const char *__lsan_default_options()
{
    return "suppressions=" VELMORA_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}
