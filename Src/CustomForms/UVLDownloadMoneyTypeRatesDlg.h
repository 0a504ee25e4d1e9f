#pragma once
// The exchange-rate download dialog: the source, the period and the proxy of
// a download, the refresh of the source list, and the download itself, whose
// rows go on to the review.

#include "UDBEditor.h"
#include "UKFormSettings.h"
#include "UKGenericMDIDlg.h"
#include "UVLDownloadMoneyTypeRates.h"

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class TCoatedObjDataSet;
class TDBDateEdit;
class TDBEditorLookup;
class TDBEditorNumeric;
class TDBCustomEditorButton;
class TDataSource;

class TfrmDownloadMoneyTypeRatesDlg : public TfrmGenericMDIDlg
{
    Q_OBJECT
public:
    explicit TfrmDownloadMoneyTypeRatesDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmDownloadMoneyTypeRatesDlg() override;

    QLabel *lblSource;
    TDBEditorLookup *edSource;
    TDBCustomEditorButton *btnRefreshSources;
    QGroupBox *gbPeriod;
    QLabel *lblDateFrom;
    TDBDateEdit *edDateFrom;
    QLabel *lblDateTo;
    TDBDateEdit *edDateTo;
    QLabel *lblInterval;
    TDBEditorNumeric *edInterval;
    QPushButton *btnSettings;
    TCoatedObjDataSet *codRequest;
    TDataSource *dsRequest;

    TDownloadMoneyTypeRates *Request() const { return m_request.get(); }
    // The source list from the rate service, and what changed, told to the user.
    void RefreshSources();
    void EditSettings();

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void DoOK() override;

private:
    std::unique_ptr<TDownloadMoneyTypeRates> m_request;
};

// What the dialog keeps for the user: the source (its id as text) and the proxy.
class TDownloadMoneyTypeRatesSettings : public TUniqueFormSettings
{
    K_COATED(TDownloadMoneyTypeRatesSettings, TUniqueFormSettings)
public:
    QString Source;
    std::unique_ptr<TInternetProxyParams> ProxyParams = std::make_unique<TInternetProxyParams>();
    static void Published(TPublisher<TDownloadMoneyTypeRatesSettings> &p)
    {
        p.Field("Source", &TDownloadMoneyTypeRatesSettings::Source);
        p.Field("ProxyParams", &TDownloadMoneyTypeRatesSettings::ProxyParams);
    }
    void ApplyToForm() override;
    void ReadFromForm() override;
};
