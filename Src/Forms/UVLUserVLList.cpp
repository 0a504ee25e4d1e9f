/*
 * Registers the generic list form, with its card and pick lists, for TUserVL, and adds a merge
 * action for the same class. Both happen during static initialisation.
 */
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

TUserVLMergeAction::TUserVLMergeAction(QObject *owner)
    : TMergeAction(owner, MergedClass())
{
}

const TStoredRecordClass *TUserVLMergeAction::MergedClass()
{
    return TUserVL::StoredClass();
}

// Leaves the UserId references of UserSettings and DefaultSettings out of the merge. Table and
// attribute must both match, so other references of these tables still count.
bool TUserVLMergeAction::IsReferenceExcluded(const QString &tableName, const QString &attrName) const
{
    return (SameName(tableName, QStringLiteral("UserSettings")) && SameName(attrName, QStringLiteral("UserId"))) || (SameName(tableName, QStringLiteral("DefaultSettings")) && SameName(attrName, QStringLiteral("UserId")));
}

namespace {
const bool UVLUserVLListRegistered = (RegisterUserVLList(GetFormManager()), RegisterMergeAction<TUserVLMergeAction>(), true);
} // namespace

#include "moc_UVLUserVLList.cpp"
