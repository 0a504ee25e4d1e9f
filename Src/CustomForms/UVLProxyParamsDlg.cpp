/*
 * Lets the user choose between the system proxy, no proxy and a manual one, and writes the choice
 * back into the caller's TInternetProxyParams. EditProxyParams creates the dialog, SetParams loads
 * the widgets and remembers the pointer, and DoOK stores the widgets' values into that same
 * object. The parameters are borrowed, so they must outlive the dialog.
 */
#include "UVLProxyParamsDlg.h"

#include "UKException.h"
#include "UKTranslate.h"
#include "UVLInternetRequest.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmProxyParamsDlg::TfrmProxyParamsDlg(QWidget *parent)
    : TfrmGenericDialog(parent)
{
    setObjectName(QStringLiteral("frmProxyParamsDlg"));
    setWindowTitle(KTr("Настройки прокси"));
    gbProxy = new QGroupBox(KTr(" Настройки прокси "), pnlClient);
    gbProxy->setObjectName(QStringLiteral("gbProxy"));
    auto *layout = new QVBoxLayout(gbProxy);
    rbSystem = new QRadioButton(KTr("Использовать настройки системы"), gbProxy);
    rbSystem->setObjectName(QStringLiteral("rbSystem"));
    rbNone = new QRadioButton(KTr("Не использовать прокси"), gbProxy);
    rbNone->setObjectName(QStringLiteral("rbNone"));
    rbManual = new QRadioButton(KTr("Задать настройки прокси вручную"), gbProxy);
    rbManual->setObjectName(QStringLiteral("rbManual"));
    layout->addWidget(rbSystem);
    layout->addWidget(rbNone);
    layout->addWidget(rbManual);
    auto *grid = new QGridLayout();
    grid->setContentsMargins(20, 0, 0, 0);
    // Builds one row of the grid and names both widgets from one stem: "Address" gives lblAddress
    // and edAddress. It captures locals by reference, so it must not be kept beyond the
    // constructor.
    const auto edit = [&](const QString &name, const QString &caption, int row) {
        auto *label = new QLabel(caption, gbProxy);
        label->setObjectName(QStringLiteral("lbl") + name);
        auto *ed = new QLineEdit(gbProxy);
        ed->setObjectName(QStringLiteral("ed") + name);
        label->setBuddy(ed);
        grid->addWidget(label, row, 0);
        grid->addWidget(ed, row, 1);
        return ed;
    };
    edAddress = edit(QStringLiteral("Address"), KTr("Адрес:"), 0);
    edPort = edit(QStringLiteral("Port"), KTr("Порт:"), 1);
    edUserName = edit(QStringLiteral("UserName"), KTr("Логин:"), 2);
    edPassword = edit(QStringLiteral("Password"), KTr("Пароль:"), 3);
    edPassword->setEchoMode(QLineEdit::Password);
    grid->setColumnMinimumWidth(1, 200);
    layout->addLayout(grid);
    ClientLayout()->addWidget(gbProxy);
    ClientLayout()->addStretch(1);
    // A switch between two buttons emits toggled twice, once for each, which does no harm because
    // UpdateEditsState only reads rbManual. The four edits must already exist here, since the
    // first setChecked below calls it.
    for (QRadioButton *rb : {rbSystem, rbNone, rbManual})
        connect(rb, &QRadioButton::toggled, this, [this] { UpdateEditsState(); });
    setTabOrder(rbSystem, rbNone);
    setTabOrder(rbNone, rbManual);
    setTabOrder(rbManual, edAddress);
    setTabOrder(edAddress, edPort);
    setTabOrder(edPort, edUserName);
    setTabOrder(edUserName, edPassword);
    setTabOrder(edPassword, btnOk);
    setTabOrder(btnOk, btnCancel);
    // The starting choice until SetParams loads the real mode.
    rbSystem->setChecked(true);
    UpdateEditsState();
}

// Keeps the pointer without taking ownership; DoOK writes through it later.
void TfrmProxyParamsDlg::SetParams(TInternetProxyParams *params)
{
    m_params = params;
    switch (params->Mode) {
    case ipmNone:
        rbNone->setChecked(true);
        break;
    case ipmManual:
        rbManual->setChecked(true);
        break;
    // Any mode other than none and manual is shown as the system one, so accepting the dialog then
    // stores ipmSystem.
    default:
        rbSystem->setChecked(true);
        break;
    }
    edAddress->setText(params->Address);
    edPort->setText(params->Port);
    edUserName->setText(params->UserName);
    edPassword->setText(params->Password);
    UpdateEditsState();
}

void TfrmProxyParamsDlg::UpdateEditsState()
{
    // The edits are disabled but not cleared, so a manual address survives a change to another
    // mode and back, and DoOK stores it in every mode.
    for (QLineEdit *ed : {edAddress, edPort, edUserName, edPassword})
        ed->setEnabled(rbManual->isChecked());
}

void TfrmProxyParamsDlg::DoOK()
{
    // Without an earlier SetParams there is nothing to write to.
    if (!m_params)
        return;
    // Radio buttons with one parent exclude each other, so testing two of them is enough; what
    // remains is the system mode.
    const TInternetProxyMode mode = rbManual->isChecked() ? ipmManual : (rbNone->isChecked() ? ipmNone : ipmSystem);
    // Through the attributes, so that the settings holding them see the change.
    m_params->SetAttrValue(QStringLiteral("Mode"), qint32(mode));
    m_params->SetAttrValue(QStringLiteral("Address"), edAddress->text());
    m_params->SetAttrValue(QStringLiteral("Port"), edPort->text());
    m_params->SetAttrValue(QStringLiteral("UserName"), edUserName->text());
    m_params->SetAttrValue(QStringLiteral("Password"), edPassword->text());
}

// An empty dialogClass selects the standard dialog; otherwise the factory's result is owned and
// deleted here. The create hooks run before the parameters are loaded. The parameters are written
// in DoOK alone, and Abort prevents the caller from going on after a cancel.
void EditProxyParams(const TProxyParamsDlgClass &dialogClass, TInternetProxyParams *params, QWidget *parent)
{
    std::unique_ptr<TfrmProxyParamsDlg> dlg(dialogClass ? dialogClass(parent) : new TfrmProxyParamsDlg(parent));
    dlg->RunCreateHooks();
    dlg->SetParams(params);
    if (dlg->exec() != QDialog::Accepted)
        Abort();
}

void EditProxyParams(TInternetProxyParams *params, QWidget *parent)
{
    EditProxyParams(TProxyParamsDlgClass(), params, parent);
}

#include "moc_UVLProxyParamsDlg.cpp"
