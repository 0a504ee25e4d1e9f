// The Firebird client keeps its character-set converters (iconv) until the
// process ends. The discovered tests do not receive the LSAN_OPTIONS of the
// test list (only the first ENVIRONMENT entry survives discovery), so the
// suppressions travel inside the test program; its child processes get them too.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfbclient.so\n"
           "leak:libEngine12.so\n";
}
