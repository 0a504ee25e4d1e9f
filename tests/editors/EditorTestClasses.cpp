/*
 * Registers the numeric rules of TRate and TSmallCount during static initialization, keyed by the
 * types under which TThing publishes its members.
 */
#include "EditorTestClasses.h"

namespace {
const bool EditorTestClassesRegistered = [] {
    using namespace EditorTest;
    TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    r.RegisterInitializer(TypeInfoOf<TRate>(), TObject::StaticClass(),
                          std::make_shared<TNumericAttrInfoInitializer>(0, 0, 0, -2, true), TypeInfoOf<double>());
    // Both bounds apply because their flags are passed; TRate passes none.
    r.RegisterInitializer(TypeInfoOf<TSmallCount>(), TObject::StaticClass(),
                          std::make_shared<TNumericAttrInfoInitializer>(0, 100, afHasMin | afHasMax),
                          TypeInfoOf<qint32>());
    return true;
}();
} // namespace
