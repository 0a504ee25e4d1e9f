#include "UVLUserVLList.h"

#include "UVLUserVL.h"

void RegisterUserVLList(TFormManager &manager)
{
    TListRegInfo reg;
    reg.Id = QStringLiteral("UserVLList");
    reg.FormClass = FormClassOf<TfrmList>();
    reg.ItemClass = TUserVL::StoredClass();
    reg.CardFormId = QStringLiteral("UserVLCard");
    reg.OrderBy = QStringLiteral("Name_mir");
    reg.RegisterWithPickLists(manager, true, false);
}

namespace {
const bool Registered = (RegisterUserVLList(GetFormManager()), true);
} // namespace
