/*
 * Registers three of the stream test classes through static objects constructed at start-up.
 */
#include "TestStreamClasses.h"

#include "UKCoatedObjectRegistry.h"

namespace StreamTest {
namespace {
const TCoatedClassRegistrar<TLine> regLine;
const TCoatedClassRegistrar<TDetail> regDetail;
const TCoatedClassRegistrar<TAllTypes> regAllTypes;
} // namespace
} // namespace StreamTest
