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
    // Its single-pick list gives the unit lookups of cards their picker: F4, Shift+F4 and "Создать новый".
    reg.RegisterWithPickLists(manager, false, true);
}

TUnitTypeMergeAction::TUnitTypeMergeAction(QObject *owner)
    : TMergeAction(owner, MergedClass())
{
}

const TStoredRecordClass *TUnitTypeMergeAction::MergedClass()
{
    return TUnitType::StoredClass();
}

namespace {
const bool UVLUnitTypeListRegistered = (RegisterUnitTypeList(GetFormManager()), RegisterMergeAction<TUnitTypeMergeAction>(), true);
} // namespace

#include "moc_UVLUnitTypeList.cpp"
