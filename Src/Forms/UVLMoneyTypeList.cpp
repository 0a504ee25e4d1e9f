#include "UVLMoneyTypeList.h"

#include "UKDefaultSettingsManager.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeDefaultSettings.h"

namespace {
const QString DefaultSettingsTable = QStringLiteral("DefaultSettings");
}

TfrmMoneyTypeList::TfrmMoneyTypeList(const TFormContext &context, QWidget *parent)
    : TfrmList(context, parent)
{
    setObjectName(QStringLiteral("frmMoneyTypeList"));
}

TfrmMoneyTypeList::~TfrmMoneyTypeList()
{
    if (m_subscribed)
        GetNotifier().Unsubscribe(DefaultSettingsTable, TNotificationHandler::Of(this, &TfrmMoneyTypeList::RefreshGrid));
    ugItems->OnGetCellParams = nullptr;
}

void TfrmMoneyTypeList::InitForm()
{
    TfrmList::InitForm();
    GetNotifier().Subscribe(DefaultSettingsTable, TNotificationHandler::Of(this, &TfrmMoneyTypeList::RefreshGrid));
    m_subscribed = true;
}

void TfrmMoneyTypeList::AfterConstruction()
{
    TfrmList::AfterConstruction();
    m_inheritedCellParams = ugItems->OnGetCellParams;
    ugItems->OnGetCellParams = [this](int row, const TGridColumn *column, TGridCellParams &params) {
        GetCellParams(row, column, params);
    };
}

void TfrmMoneyTypeList::RefreshGrid(const TNotification &)
{
    ugItems->viewport()->update();
}

void TfrmMoneyTypeList::GetCellParams(int row, const TGridColumn *column, TGridCellParams &params)
{
    if (m_inheritedCellParams)
        m_inheritedCellParams(row, column, params);
    if (row < 0 || row >= Collection()->LoadedCount())
        return;
    const auto *mt = static_cast<const TStoredObject *>(Collection()->GetItem(row));
    const TId defaultId = GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->MoneyType;
    if (mt && defaultId != 0 && mt->Id() == defaultId)
        params.Bold = true;
}

void RegisterMoneyTypeList(TFormManager &manager)
{
    TListRegInfo reg;
    reg.Id = QStringLiteral("MoneyTypeList");
    reg.FormClass = FormClassOf<TfrmMoneyTypeList>();
    reg.ItemClass = TMoneyType::StoredClass();
    reg.OrderBy = QStringLiteral("Name_mir");
    reg.DefaultColumnsOrder = QStringLiteral("Name;Code;Sign");
    reg.CardFormId = QStringLiteral("MoneyTypeCard");
    reg.RegisterWithPickLists(manager, true, false);
}

namespace {
const bool Registered = (RegisterMoneyTypeList(GetFormManager()), true);
} // namespace
