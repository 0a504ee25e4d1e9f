// Links the framework and uses it: a value through the kernel's formatting.
#include "UKSysUtils.h"
#include "UKVariant.h"

#include <cstdio>

int main()
{
    const TVariant sum(2.5);
    std::printf("%s %s\n", VELMORA_VERSION, qPrintable(sum.AsString()));
    return sum.AsDouble() == 2.5 ? 0 : 1;
}
