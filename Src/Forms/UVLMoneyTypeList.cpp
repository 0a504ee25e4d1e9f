/*
 * Lists the money types and draws the default one bold. InitForm subscribes to the default
 * settings tables and the destructor takes that back. AfterConstruction puts the form's own cell
 * handler before the inherited one. The default is looked up while cells are drawn, so a
 * notification needs a repaint and no reload.
 */
#include "UVLMoneyTypeList.h"

#include "UKDefaultSettingsManager.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeDefaultSettings.h"

namespace {
// A changed default money type may store its item row alone, so both tables count.
const QStringList DefaultSettingsTables = {QStringLiteral("DefaultSettings"), QStringLiteral("DefaultSettingsItem")};
}

TfrmMoneyTypeList::TfrmMoneyTypeList(const TFormContext &context, QWidget *parent)
    : TfrmList(context, parent)
{
    setObjectName(QStringLiteral("frmMoneyTypeList"));
}

TfrmMoneyTypeList::~TfrmMoneyTypeList()
{
    // The flag is set at the end of InitForm, so a form destroyed before that unsubscribes
    // nothing.
    if (m_subscribed)
        for (const QString &table : DefaultSettingsTables)
            GetNotifier().Unsubscribe(table, TNotificationHandler::Of(this, &TfrmMoneyTypeList::RefreshGrid));
    // The handler captures this, and a child widget is deleted only after this body has run, so
    // the grid must drop it first.
    ugItems->OnGetCellParams = nullptr;
}

void TfrmMoneyTypeList::InitForm()
{
    TfrmList::InitForm();
    for (const QString &table : DefaultSettingsTables)
        GetNotifier().Subscribe(table, TNotificationHandler::Of(this, &TfrmMoneyTypeList::RefreshGrid));
    m_subscribed = true;
}

void TfrmMoneyTypeList::AfterConstruction()
{
    TfrmList::AfterConstruction();
    // A list first opened empty fits its columns to the captions alone, and
    // "Код" is narrower than a code of three capitals.
    if (!ColumnLayoutApplied())
        if (TGridColumn *code = FindGridColumn(ugItems, QStringLiteral("Code")))
            code->SetWidth(std::max(code->Width(), ugItems->fontMetrics().horizontalAdvance(QStringLiteral("WWWW"))));
    // Saved before the replacement. Read afterwards, it would be the form's own handler and
    // GetCellParams would call itself without end.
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
    // Rows outside the loaded part keep what the inherited handler gave them.
    if (row < 0 || row >= Collection()->LoadedCount())
        return;
    const auto *mt = static_cast<const TStoredObject *>(Collection()->GetItem(row));
    const TId defaultId = GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->MoneyType;
    // Id 0 stands for no default; without that test a record with id 0 would be drawn bold
    // whenever no default is set.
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
const bool UVLMoneyTypeListRegistered = (RegisterMoneyTypeList(GetFormManager()), true);
} // namespace

#include "moc_UVLMoneyTypeList.cpp"
