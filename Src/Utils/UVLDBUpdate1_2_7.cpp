/*
 * Rebuilds the name index of three group tables over Name_Mir and Parent together, so a name may
 * recur under another parent.
 */
#include "UVLDBUpdate1_2_7.h"

#include "UKTranslate.h"

TDBUpdate1_2_7::TDBUpdate1_2_7()
    : TDBUpdateStep(1, 2, 7, true)
{
}

QString TDBUpdate1_2_7::GetDescription()
{
    return KTr("Уникальность группы классификатора внутри родительской группы");
}

void TDBUpdate1_2_7::Execute()
{
    const char *const groups[][2] = {{"AccountGroup_Name", "AccountGroup"},
                                     {"CommGroup_Name", "CommGroup"},
                                     {"OrganizationGroup_Name", "OrganizationGroup"}};
    for (const auto &g : groups) {
        // The old index must go first because the new one takes its name; creation fails if equal
        // pairs already exist.
        RunStepSQL(QStringLiteral("DROP INDEX %1").arg(QLatin1String(g[0])));
        RunStepSQL(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (Name_Mir, Parent)")
                       .arg(QLatin1String(g[0]), QLatin1String(g[1])));
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_2_7> UVLDBUpdate1_2_7Registered;
} // namespace
