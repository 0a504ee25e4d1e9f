/*
 * Describes the budget grid's columns to the registry. The constructor fills the two enumerations
 * first, then adds the attributes from one local table, drawing money and percent types from the
 * shared data modules. The module registers itself during static initialisation.
 */
#include "UVLBudgetGridRegistry.h"

#include "UKRegistryTypes.h"
#include "UKTranslate.h"
#include "UVLRefBookRegistry.h"
#include "UVLRegistryTypes.h"

TdmBudgetGridRegistry::TdmBudgetGridRegistry()
{
    riBudgetGrid->SetRepositoryName(QStringLiteral("BudgetGrid"));
    retMeasureType->Enums.AddEnum(QStringLiteral("0"), KTr("Доходы"));
    retMeasureType->Enums.AddEnum(QStringLiteral("1"), KTr("Расходы"));
    retMeasureType->Enums.AddEnum(QStringLiteral("2"), KTr("Сбережения"));
    // The bar and the summation sign themselves, in the grid's ordinary font.
    const QStringList types{QStringLiteral("\u2015"), QStringLiteral("0.0"), QStringLiteral("\u2211"),
                            QStringLiteral("%")};
    // The position in the list becomes the enumeration key, so the summation sign gets "2".
    // Reordering the list would change what existing values display.
    for (int i = 0; i < types.size(); ++i)
        retConstraintType->Enums.AddEnum(QString::number(i), types.at(i));
    TRegistryAttrTypePtr money = dmRegistryTypes()->rfMoney;
    TRegistryAttrTypePtr percent = dmVLRegistryTypes()->Percentage;
    // Captions are kept untranslated here and pass through KTr in the loop below. A null type
    // leaves the attribute without a registry type.
    const struct
    {
        const char *Name, *Caption;
        TRegistryAttrTypePtr Type;
        TRegistryDataAlignment Alignment;
    } attrs[] = {
        {"Name", "Название", nullptr, rdaDefault},
        {"FactVal", "Факт", money, rdaDefault},
        {"ConstraintType", "Тип", retConstraintType, rdaCenter},
        {"ConstraintSum", "План", money, rdaDefault},
        {"ConstraintValue", "Ограничение", nullptr, rdaRight},
        {"Progress", "Выполнение", percent, rdaDefault},
        {"DiffVal", "Разница", money, rdaDefault},
        {"ConstraintTodaySum", "План (сегодня)", money, rdaDefault},
        {"ProgressToday", "Выполнение (сегодня)", percent, rdaDefault},
        {"DiffTodayVal", "Разница (сегодня)", money, rdaDefault},
        {"MeasureType", " ", retMeasureType, rdaDefault},
        {"ConstraintPlanned", "В бюджете", money, rdaDefault},
        {"ConstraintCalendar", "В календаре", money, rdaDefault},
        {"Included", " ", nullptr, rdaDefault},
        {"Remarks", "Примечание", nullptr, rdaDefault},
    };
    for (const auto &a : attrs) {
        // A caption beginning with a space, as for MeasureType and Included, is passed as a single
        // space and is not sent for translation.
        TRegistryAttr *attr = AddRegistryAttr(riBudgetGrid, QLatin1String(a.Name),
                                              a.Caption[0] == ' ' ? QStringLiteral(" ") : KTr(a.Caption), a.Type);
        attr->DataAlignment = a.Alignment;
    }
}

namespace {
// The comma expression performs the registration and then yields true for the constant.
const bool UVLBudgetGridRegistryRegistered = (RegisterDataModule<TdmBudgetGridRegistry>(), true);
} // namespace
