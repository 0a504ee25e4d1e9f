#pragma once
// The list of money types; the user's default money type is drawn bold.

#include "UKList.h"
#include "UKNotifier.h"

class TfrmMoneyTypeList : public TfrmList
{
    Q_OBJECT
public:
    explicit TfrmMoneyTypeList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmMoneyTypeList() override;

    void RefreshGrid(const TNotification &n);
    void GetCellParams(int row, const TGridColumn *column, TGridCellParams &params);

protected:
    void InitForm() override;
    void AfterConstruction() override;

private:
    TGridCellParamsEvent m_inheritedCellParams;
    bool m_subscribed = false;
};

void RegisterMoneyTypeList(TFormManager &manager);
