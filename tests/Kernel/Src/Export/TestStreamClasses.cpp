#include "TestStreamClasses.h"

#include "UKCoatedObjectRegistry.h"

namespace StreamTest {
namespace {
const TCoatedClassRegistrar regLine(TLine::StaticClass());
const TCoatedClassRegistrar regDetail(TDetail::StaticClass());
const TCoatedClassRegistrar regAllTypes(TAllTypes::StaticClass());
} // namespace
} // namespace StreamTest
