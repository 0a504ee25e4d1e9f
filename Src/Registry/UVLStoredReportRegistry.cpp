#include "UVLStoredReportRegistry.h"

#include "UKTranslate.h"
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

namespace {
const bool UVLStoredReportRegistryRegistered = (RegisterDataModule<TdmStoredReportRegistry>(), true);
} // namespace
