/*
 * Collects a rate source, a period and an interval, downloads the rates and opens a second form on
 * the resulting rows. The input lives in one request object, which InitForm creates and the
 * editors reach through codRequest; the buttons and the settings class use it too, so InitForm has
 * to run before them. The settings class copies the source and the proxy parameters between its
 * own attributes and that request. Static initialisers at the end register the form and tie the
 * settings to it.
 */
#include "UVLDownloadMoneyTypeRatesDlg.h"

#include "UDBDateEdit.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKApplication.h"
#include "UKCoatedDataSet.h"
#include "UKCoatedObjectRegistry.h"
#include "UKGUIUtils.h"
#include "UKKernelImages.h"
#include "UKProgress.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLDM.h"
#include "UVLMoneyTypeRateSource.h"
#include "UVLMoneyTypeRatesSaveDlg.h"
#include "UVLProxyParamsDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the widget with its concrete type, so that creating, naming and assigning to a typed
// member fit in one expression.
template <class W>
W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

template <class E>
E *DownloadRatesBound(E *editor, const char *name, TDataSource *source, const char *field)
{
    Named(editor, name);
    editor->SetDataSource(source);
    editor->SetDataField(QLatin1String(field));
    return editor;
}

} // namespace

// Only builds the widgets and their bindings. The data set has no object yet; InitForm supplies
// it.
TfrmDownloadMoneyTypeRatesDlg::TfrmDownloadMoneyTypeRatesDlg(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
{
    setObjectName(QStringLiteral("frmDownloadMoneyTypeRatesDlg"));
    setProperty("border", "fixed");
    setWindowTitle(KTr("Загрузка курсов валют"));
    btnOK->setText(KTr("Загрузить"));

    codRequest = Named(new TCoatedObjDataSet(this), "codRequest");
    dsRequest = Named(new TDataSource(this), "dsRequest");
    dsRequest->SetDataSet(codRequest);

    lblSource = Named(new QLabel(KTr("Источник:"), pnlClient), "lblSource");
    edSource = DownloadRatesBound(new TDBEditorLookup(pnlClient), "edSource", dsRequest, "Source");
    btnRefreshSources = edSource->StoredButtons()->Add<TDBCustomEditorButton>();
    btnRefreshSources->SetCompName(QStringLiteral("btnRefreshSources"));
    btnRefreshSources->Glyph = TdmKernelImages::ResourceIcon(QStringLiteral(":/vl/images/<size>/view-refresh.png"));
    btnRefreshSources->OnClick = [this](TDBEditorButton *) { RefreshSources(); };
    lblSource->setBuddy(edSource);

    gbPeriod = Named(new QGroupBox(KTr(" Период загрузки "), pnlClient), "gbPeriod");
    lblDateFrom = Named(new QLabel(KTr("Начало:"), gbPeriod), "lblDateFrom");
    edDateFrom = DownloadRatesBound(new TDBDateEdit(gbPeriod), "edDateFrom", dsRequest, "DateFrom");
    lblDateTo = Named(new QLabel(KTr("Конец:"), gbPeriod), "lblDateTo");
    edDateTo = DownloadRatesBound(new TDBDateEdit(gbPeriod), "edDateTo", dsRequest, "DateTo");
    lblInterval = Named(new QLabel(KTr("Интервал:"), gbPeriod), "lblInterval");
    edInterval = DownloadRatesBound(new TDBEditorNumeric(gbPeriod), "edInterval", dsRequest, "Interval");
    // The limit of 1 is switched on by the range option on the next line; no upper limit is set
    // here.
    edInterval->MinValue = 1;
    edInterval->RangeOptions = nroUseMinValue;
    lblDateFrom->setBuddy(edDateFrom);
    lblDateTo->setBuddy(edDateTo);
    lblInterval->setBuddy(edInterval);
    for (TDBEditor *e : {static_cast<TDBEditor *>(edDateFrom), static_cast<TDBEditor *>(edDateTo),
                         static_cast<TDBEditor *>(edInterval)})
        e->setFixedWidth(110);

    auto *period = new QGridLayout(gbPeriod);
    period->setContentsMargins(10, 10, 10, 10);
    period->setVerticalSpacing(8);
    period->addWidget(lblDateFrom, 0, 0);
    period->addWidget(edDateFrom, 0, 1, Qt::AlignLeft);
    period->addWidget(lblDateTo, 1, 0);
    period->addWidget(edDateTo, 1, 1, Qt::AlignLeft);
    period->addWidget(lblInterval, 2, 0);
    period->addWidget(edInterval, 2, 1, Qt::AlignLeft);
    period->setColumnStretch(1, 1);

    auto *source = new QHBoxLayout;
    source->addWidget(lblSource);
    source->addWidget(edSource, 1);
    ClientLayout()->setContentsMargins(8, 8, 8, 8);
    ClientLayout()->setSpacing(8);
    ClientLayout()->addLayout(source);
    ClientLayout()->addWidget(gbPeriod);
    ClientLayout()->addStretch(1);

    // At the left of the button row, apart from OK and Cancel.
    btnSettings = Named(new QPushButton(KTr("Настройки..."), pnlButtons), "btnSettings");
    // Relies on the second item (index 1) in the layout of the panel's parent being the nested
    // button row. If that item is no box layout, the cast gives null and the button is left out of
    // the row.
    if (auto *row = qobject_cast<QBoxLayout *>(pnlOKCancel->parentWidget()->layout()->itemAt(1)->layout()))
        row->insertWidget(0, btnSettings);
    connect(btnSettings, &QPushButton::clicked, this, Guarded([this] { EditSettings(); }));

    // Each call places its second widget right after the first, so the pairs must stay in this
    // order to form one chain.
    setTabOrder(edSource, edDateFrom);
    setTabOrder(edDateFrom, edDateTo);
    setTabOrder(edDateTo, edInterval);
    setTabOrder(edInterval, btnSettings);
    setTabOrder(btnSettings, btnOK);
    setTabOrder(btnOK, btnCancel);
    // The width is at least 420: a hint of 380 gives 420, a hint of 500 stays 500. The height
    // follows the hint.
    const QSize hint = sizeHint();
    resize(qMax(hint.width(), 420), hint.height());
}

// The lookup list belongs to the data module, so the editor is detached from it before the form
// goes. The data set is closed here because the request is still alive in the destructor body,
// whereas the data set, a child of the form, is deleted only after the request.
TfrmDownloadMoneyTypeRatesDlg::~TfrmDownloadMoneyTypeRatesDlg()
{
    edSource->CloseUp(false);
    edSource->LookupParams().SetDataSource(nullptr);
    codRequest->Close();
}

void TfrmDownloadMoneyTypeRatesDlg::InitForm()
{
    TfrmGenericMDIDlg::InitForm();
    m_request = std::make_unique<TDownloadMoneyTypeRates>();
    // The object has to be in place before the data set is opened on it.
    codRequest->SetObject(m_request.get());
    codRequest->Open();
    // The request stores the Id of a source while the user sees its Name. Without a data module
    // the lookup simply gets no list.
    edSource->LookupParams().SetKeyField(QStringLiteral("Id"));
    edSource->LookupParams().SetLookupField(QStringLiteral("Name"));
    if (TDM *dm = DM())
        edSource->LookupParams().SetDataSource(dm->dsMoneyTypeRatePlugins);
    InitDateEdit(edDateFrom);
    InitDateEdit(edDateTo);
    if (const TStoredImage *image = GetKernelImages().Find(QStringLiteral("MoneyTypeRate")))
        setWindowIcon(image->GetIcon());
}

void TfrmDownloadMoneyTypeRatesDlg::AfterConstruction()
{
    TfrmGenericMDIDlg::AfterConstruction();
    // Freezes whatever size the form has once the inherited step is done, so later changes of size
    // belong before this point.
    setFixedSize(size());
}

void TfrmDownloadMoneyTypeRatesDlg::RefreshSources()
{
    // Settles a pending edit first, so that the request holds what was typed before its sources
    // are updated.
    codRequest->CheckBrowseMode();
    int added = 0, deleted = 0;
    // The counts are filled through references and read right after the call, so the work must be
    // finished when RunWithProgress returns. With 2 added and 0 deleted the message gives both
    // numbers; with 0 and 0 it reports no changes. An exception skips the message.
    RunWithProgress([&](const IProgressPtr &progress) { m_request->UpdateSources(progress, added, deleted); });
    if (added > 0 || deleted > 0)
        ShowMessageOK(Format(KTr("Список центров загрузки курсов валют обновлен.\r\nДобавлено: %0:d.\r\nУдалено: %1:d."),
                             {added, deleted}),
                      mikInformation);
    else
        ShowMessageOK(KTr("Список центров загрузки курсов валют обновлен. Изменений нет."), mikInformation);
}

void TfrmDownloadMoneyTypeRatesDlg::EditSettings()
{
    // Hands over the request's own parameters, not a copy, so they are the same ones that
    // ReadFromForm later stores.
    EditProxyParams(m_request->ProxyParams(), this);
}

void TfrmDownloadMoneyTypeRatesDlg::DoOK()
{
    // Typed values must reach the request before Download reads it. If either step throws, the
    // second form is not opened.
    codRequest->CheckBrowseMode();
    RunWithProgress([this](const IProgressPtr &progress) { m_request->Download(progress); });
    // The review builds its rates while it is being made, before this dialog and its rows go.
    TFormManager &manager = Manager() ? *Manager() : GetFormManager();
    // The parameters go by position: first a wrapper around the address of the request's rows,
    // then the source id. The rows are not copied here, so they last only as long as the request.
    manager.OpenForm(QStringLiteral("MoneyTypeRatesSaveDlg"), QString(), nullptr, nullptr,
                     {TVariant(IInterfacePtr(std::make_shared<TSourceRatesParam>(&m_request->Rows()))),
                      TVariant(m_request->Source)},
                     true);
}

// ---------------------------------------------------------------------------

void TDownloadMoneyTypeRatesSettings::ApplyToForm()
{
    // With nothing stored, or with a form of another class, the request keeps its initial values.
    // The form's request must already exist here.
    TUniqueFormSettings::ApplyToForm();
    auto *form = dynamic_cast<TfrmDownloadMoneyTypeRatesDlg *>(Form());
    if (!form || !Found())
        return;
    TDownloadMoneyTypeRates *request = form->Request();
    request->ProxyParams()->Assign(*ProxyParams);
    // A source deleted meanwhile is no choice any more.
    TId id = 0;
    TMoneyTypeRateSource source;
    // The source is stored as text, so "42" is parsed to 42 and then loaded merely to see that it
    // exists; the loaded object is dropped. Text that is no id, an id of 0 or a failed load leaves
    // the request's source as it was.
    if (TryStrToId(Source, id) && id != 0 && source.LoadById(id, false))
        request->SetAttrValue(QStringLiteral("Source"), id);
}

void TDownloadMoneyTypeRatesSettings::ReadFromForm()
{
    TUniqueFormSettings::ReadFromForm();
    auto *form = dynamic_cast<TfrmDownloadMoneyTypeRatesDlg *>(Form());
    if (!form)
        return;
    const TDownloadMoneyTypeRates *request = form->Request();
    // A null source is written as empty text, which keeps "nothing chosen" apart from a real id.
    // The dates and the interval are not stored by this class.
    SetAttrValue(QStringLiteral("Source"),
                 request->IsAttrNull(QStringLiteral("Source")) ? QString() : IdToStr(request->Source));
    ProxyParams->Assign(*request->ProxyParams());
}

namespace {
const TCoatedClassRegistrar<TDownloadMoneyTypeRatesSettings> UVLDownloadMoneyTypeRatesDlgSettingsRegistered;
// The constant exists so that the lambda runs once during static initialisation. Within one source
// file such objects are initialised in order, so the settings class is registered before it is
// associated with the form.
const bool UVLDownloadMoneyTypeRatesDlgRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("DownloadMoneyTypeRatesDlg");
    info.FormClass = FormClassOf<TfrmDownloadMoneyTypeRatesDlg>();
    info.Register();
    AssociateFormSettings<TfrmDownloadMoneyTypeRatesDlg, TDownloadMoneyTypeRatesSettings>();
    return true;
}();
} // namespace

#include "moc_UVLDownloadMoneyTypeRatesDlg.cpp"
