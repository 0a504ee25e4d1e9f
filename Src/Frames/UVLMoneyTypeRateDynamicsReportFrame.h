#pragma once
// The filter frame of the exchange-rate dynamics: the money type sold, the
// period and the money types bought.

#include <QFrame>

class QGroupBox;
class TCoatedObjDataSet;
class TDataSource;
class TDBEditorLookup;
class TfrDateRangeFilter;
class TMoneyTypeRateDynamicsReportFilter;
class TObjectSelectList;

class TfrMoneyTypeRateDynamicsReport : public QFrame
{
    Q_OBJECT
public:
    explicit TfrMoneyTypeRateDynamicsReport(QWidget *parent = nullptr);
    ~TfrMoneyTypeRateDynamicsReport() override;

    TDBEditorLookup *edSellMoneyType;
    QGroupBox *gbPeriod;
    TfrDateRangeFilter *frDateRange;
    TObjectSelectList *oslBuyMoneyType;
    TCoatedObjDataSet *codFilter;
    TDataSource *dsFilter;

    // Binds the frame to the filter (not owned) and opens it.
    void SetFilter(TMoneyTypeRateDynamicsReportFilter *filter);
};
