// Names under ".invalid" never resolve (RFC 6761), so the test programs answer
// them here, as a resolver would, without a query to the machine's nameserver:
// the tests of names that are not found stay on the machine and pass where no
// nameserver answers. Every other name goes to the C library's resolver.

#include <dlfcn.h>
#include <netdb.h>
#include <strings.h>
#include <cstring>

namespace {

bool UnderInvalid(const char *node)
{
    if (!node)
        return false;
    size_t n = std::strlen(node);
    if (n > 0 && node[n - 1] == '.') // the root's dot of a fully written name
        --n;
    const size_t suffix = sizeof ".invalid" - 1;
    return (n == suffix - 1 && ::strncasecmp(node, "invalid", n) == 0)
           || (n > suffix && ::strncasecmp(node + n - suffix, ".invalid", suffix) == 0);
}

using TGetAddrInfo = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);

} // namespace

extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **result)
{
    if (UnderInvalid(node))
        return EAI_NONAME;
    static const auto next = reinterpret_cast<TGetAddrInfo>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return next ? next(node, service, hints, result) : EAI_SYSTEM;
}
