#include "UVLUnitTypeList.h"

#include "UVLUnitType.h"

void RegisterUnitTypeList(TFormManager &manager)
{
    TListRegInfo reg;
    reg.Id = QStringLiteral("UnitTypeList");
    reg.FormClass = FormClassOf<TfrmList>();
    reg.ItemClass = TUnitType::StoredClass();
    reg.CardFormId = QStringLiteral("UnitTypeCard");
    reg.OrderBy = QStringLiteral("Name_mir");
    reg.Register(manager);
}

namespace {
const bool Registered = (RegisterUnitTypeList(GetFormManager()), true);
} // namespace
