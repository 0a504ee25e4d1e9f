/*
 * Makes budget node items and budget constraints that name the root group by its key hold its id
 * instead, and turns empty references into Null.
 */
#include "UVLDBUpdate1_5_1.h"

#include "UKTranslate.h"
#include "UVLDBUpdate1_0_2.h"
#include "UVLDBUpdate1_4_17.h"

TDBUpdate1_5_1::TDBUpdate1_5_1()
    : TDBUpdateStep(1, 5, 1, true)
{
}

QString TDBUpdate1_5_1::GetDescription()
{
    return KTr("Исправлена работа с бюджетами, в которых присутствует группа \"Все\"");
}

void TDBUpdate1_5_1::Execute()
{
    const QString key = TCommGroups::RootKey(), id = GroupKeyAsId(key);
    // Parameters bind by position: the id comes first, as in SET, and the key second, as in WHERE.
    RunStepSQL(QStringLiteral("UPDATE BudgetNodeItem SET Item = :Id WHERE Item = :Key"), {id, key});
    RunStepSQL(QStringLiteral("UPDATE BudgetNodeItem SET Item = NULL WHERE Item = ''"));
    RunStepSQL(QStringLiteral("UPDATE BudgetConstraint SET Target = :Id WHERE Target = :Key"), {id, key});
    RunStepSQL(QStringLiteral("UPDATE BudgetConstraint SET Target = NULL WHERE Target = ''"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_5_1> UVLDBUpdate1_5_1Registered;
} // namespace
