/*
 * Describes stored reports for the registry and builds the list of report types from the
 * registered report dialogs. The constructor ties the ReportType attribute to an enum that is
 * still empty; AfterConstruction then fills that same object, so the attribute sees the values
 * without being touched again.
 */
#include "UVLStoredReportRegistry.h"

#include "UKCollation.h"
#include "UKTranslate.h"
#include "UVLStoredReportDlgRegistry.h"

#include <algorithm>
#include "UVLRefBookRegistry.h"
#include "UVLStoredReport.h"

TdmStoredReportRegistry::TdmStoredReportRegistry()
{
    DescribeStoredClass(*this, TStoredReport::StoredClass(), KTr("Сохраненный отчет"), KTr("Сохраненные отчеты"));
    AddRegistryAttr(riRepository, QStringLiteral("ReportType"), KTr("Тип отчета"), retReportType);
    AddRegistryAttr(riRepository, QStringLiteral("ReportFilter"), KTr("Фильтр"))->Hidden = true;
    AddRegistryAttr(riRepository, QStringLiteral("ReportFilterRegCode"), KTr("Код класса фильтра"))->Hidden = true;
    AddRegistryAttr(riRepository, QStringLiteral("Parent"), KTr("Группа"),
                    DataModule<TdmStoredReportGroupRegistry>()->rrtStoredReportGroup);
}

void TdmStoredReportRegistry::AfterConstruction()
{
    TdmNamedObjectRegistry::AfterConstruction();
    const TStoredReportDlgRegistry &dialogs = GetStoredReportDlgRegistry();
    QList<TStoredReportRegInfo *> infos;
    for (int i = 0; i < dialogs.Count(); ++i)
        infos << GetStoredReportRegInfo(dialogs.Get(i));
    // Captions are ordered by Russian collation without regard to case: "архив" comes before
    // "Бюджет", though by character code the capital would go first. The stable sort leaves equal
    // captions in the order the dialogs were listed.
    const QCollator &collator = RussianCollator(Qt::CaseInsensitive);
    std::stable_sort(infos.begin(), infos.end(), [&collator](const TStoredReportRegInfo *a, const TStoredReportRegInfo *b) {
        return collator.compare(a->DialogCaption, b->DialogCaption) < 0;
    });
    // Clearing first keeps a repeated call from adding the same types twice.
    retReportType->Enums.Clear();
    for (const TStoredReportRegInfo *info : std::as_const(infos))
        retReportType->Enums.AddEnum(info->Id, info->DialogCaption);
}

namespace {
const bool UVLStoredReportRegistryRegistered = (RegisterDataModule<TdmStoredReportRegistry>(), true);
} // namespace
