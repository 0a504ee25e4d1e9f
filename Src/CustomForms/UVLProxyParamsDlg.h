#pragma once
// The proxy dialog of the update check and the rate download.

#include "UKGenericDialog.h"

#include <functional>

class QGroupBox;
class QLineEdit;
class QRadioButton;
class TInternetProxyParams;

class TfrmProxyParamsDlg : public TfrmGenericDialog
{
    Q_OBJECT
public:
    explicit TfrmProxyParamsDlg(QWidget *parent = nullptr);

    QGroupBox *gbProxy;
    QRadioButton *rbSystem, *rbNone, *rbManual;
    QLineEdit *edAddress, *edPort, *edUserName, *edPassword;

    void SetParams(TInternetProxyParams *params);

protected:
    void DoOK() override;

private:
    void UpdateEditsState();
    TInternetProxyParams *m_params = nullptr;
};

// Which dialog EditProxyParams shows (tests and descendants may give their own).
using TProxyParamsDlgClass = std::function<TfrmProxyParamsDlg *(QWidget *parent)>;
// Edits the parameters in the dialog; Cancel ends in the silent abort, so the
// calling button does nothing further.
void EditProxyParams(const TProxyParamsDlgClass &dialogClass, TInternetProxyParams *params, QWidget *parent = nullptr);
void EditProxyParams(TInternetProxyParams *params, QWidget *parent = nullptr);
