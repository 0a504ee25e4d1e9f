#pragma once
// A report over a coated collection computed in memory: one record per item,
// one field per attribute.

#include "UKFreeRepBasedReport.h"

class TCoatedCollection;

class TCoatedCollectionReport : public TFreeRepBasedReport
{
public:
    // The collection is not owned; it must outlive the preparation.
    TCoatedCollectionReport(const IReportTemplatePtr &reportTemplate, const IReportCalcFieldsPtr &calcFields,
                            TCoatedCollection *collection);
    ~TCoatedCollectionReport() override;
    TCoatedCollection *Collection() const { return m_collection; }

protected:
    void BeforePrepare(TReportDocument &document) override;
    // The field of the item the report stands on; false when there is no such field or item.
    bool CurrentFieldValue(const QString &name, TVariant &value) const;

private:
    class TCollectionDataset;
    TCoatedCollection *m_collection;
    std::unique_ptr<TCollectionDataset> m_dataset;
};
