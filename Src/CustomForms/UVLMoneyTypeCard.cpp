/*
 * Shows a money type together with its rate history against one other money type. The choice lives
 * in a small object of its own, bound through a data set; a change of it rebuilds the captions and
 * makes ReloadRates swap the collection under the grid. Each opening of the rates sets up the
 * columns again, and the current row decides whether a rate may be removed. New rates are entered
 * in a separate dialog. The form settings carry the choice from one use of the card to the next,
 * keyed by the card's money type.
 */
#include "UVLMoneyTypeCard.h"

#include "UKControlConsumer.h"
#include "UKDefaultSettingsManager.h"
#include "UKDelayedCursor.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKApplication.h"
#include "UKUtil.h"
#include "UKCoatedObjectRegistry.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLDM.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLMoneyTypeRate.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

namespace {
const QString RatesGridSettingsName = QStringLiteral("{3E3F1365-0C42-4484-92AD-F92B789DC82A}");
const QColor CrossRateColor(0xC0, 0xC0, 0xC0);

bool IsField(const TGridColumn *column, const char *name)
{
    return column && column->FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Gives an empty string for id 0, for a class without registry item or lookup, and for a Null
// sign. The caption made from it then reads "1  =", with nothing between the blanks.
QString MoneyTypeSign(TId id)
{
    TVariant sign;
    if (id == 0)
        return QString();
    if (TRegistryItem *item = GetRegistryItemOfClass(TMoneyType::StoredClass()))
        if (const IRepositoryLookupPtr &lookup = item->RepositoryLookup())
            lookup->LookupValue(TVariant(id), QStringLiteral("Sign"), sign);
    return sign.IsNullOrEmpty() ? QString() : sign.AsString();
}
} // namespace

// A linear search in which the first match wins. Null means that nothing is remembered for this
// money type yet; ReadFromForm then adds an entry, ApplyToForm leaves the card alone.
TSettingsLastBuyMoneyType *TSettingsLastBuyMoneyTypes::Find(TId buyMoneyType) const
{
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->BuyMoneyType == buyMoneyType)
            return Item(i);
    return nullptr;
}

void TMoneyTypeCardSettings::ApplyToForm()
{
    TUniqueFormSizePosSettings::ApplyToForm();
    auto *card = qobject_cast<TfrmMoneyTypeCard *>(Form());
    // A card whose object has id 0 has no key to look up, so nothing is restored for it.
    if (!card || card->GetObjectId() == 0)
        return;
    // Without an entry the value the card already holds stays. An entry with 0 clears the choice
    // to Null.
    if (TSettingsLastBuyMoneyType *entry = LastBuyMoneyTypes->Find(card->GetObjectId()))
        card->LastBuyMoneyType()->SetAttrValue(QStringLiteral("Value"),
                                               entry->SellMoneyType != 0 ? TVariant(entry->SellMoneyType) : TVariant::Null());
}

void TMoneyTypeCardSettings::ReadFromForm()
{
    TUniqueFormSizePosSettings::ReadFromForm();
    auto *card = qobject_cast<TfrmMoneyTypeCard *>(Form());
    if (!card || card->GetObjectId() == 0)
        return;
    // An existing entry is reused, which keeps one entry for each money type however often the
    // card is stored.
    TSettingsLastBuyMoneyType *entry = LastBuyMoneyTypes->Find(card->GetObjectId());
    if (!entry)
    {
        entry = static_cast<TSettingsLastBuyMoneyType *>(LastBuyMoneyTypes->Add());
        // Through the setters: a plain member write leaves the attribute Null in the stored XML.
        entry->SetAttrValue(QStringLiteral("BuyMoneyType"), TVariant(card->GetObjectId()));
    }
    const TId sell = card->LastBuyMoneyType()->Value;
    // A cleared choice is remembered too, as Null, and replaces the money type stored before.
    entry->SetAttrValue(QStringLiteral("SellMoneyType"), sell != 0 ? TVariant(sell) : TVariant::Null());
}

// Asks the rate history's replacement question as Yes/No; the rest as the framework does.
class TfrmMoneyTypeCard::TRateQuestionConsumer : public TControlConsumer
{
public:
    explicit TRateQuestionConsumer(TfrmMoneyTypeCard *card)
        : TControlConsumer(card)
    {
    }
    void SpecialRequest(TEventNotifier *sender, int code, const TVariantDynArray &params, TVariant &result) override
    {
        // The history sends its question with the day as second value; a plain message has one.
        if (code == mtrrReplaceRate && params.size() == 2)
        {
            // The answer travels back in result, 1 for Yes and 0 for No. The framework's handling
            // is skipped for this one request.
            result = AskYesNo(params.at(0).AsString(), mikQuestion, true) ? 1 : 0;
            return;
        }
        TControlConsumer::SpecialRequest(sender, code, params, result);
    }
};

TfrmMoneyTypeCard::TfrmMoneyTypeCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmMoneyTypeCard"));
    auto *form = new QFormLayout();
    edCode = NewFieldEditor(pnlCard, "edCode", dsCardData, QStringLiteral("Code"));
    lblCode = NewLabel(pnlCard, "lblCode", KTr("Код:"), edCode);
    edName = NewFieldEditor(pnlCard, "edName", dsCardData, QStringLiteral("Name"));
    lblName = NewLabel(pnlCard, "lblName", KTr("Название:"), edName);
    edSign = NewFieldEditor(pnlCard, "edSign", dsCardData, QStringLiteral("Sign"));
    lblSign = NewLabel(pnlCard, "lblSign", KTr("Обозначение:"), edSign);
    form->addRow(lblCode, edCode);
    form->addRow(lblName, edName);
    form->addRow(lblSign, edSign);
    CardLayout()->addLayout(form);

    gbExchange = new QGroupBox(KTr(" Обмен "), pnlCard);
    gbExchange->setObjectName(QStringLiteral("gbExchange"));
    auto *exchange = new QVBoxLayout(gbExchange);
    auto *buy = new QFormLayout();
    // The choice is no field of the money type, so it gets its own data set and source; changing
    // it does not touch the card's record.
    codLastBuyMoneyType = new TCoatedObjDataSet(this);
    codLastBuyMoneyType->setObjectName(QStringLiteral("codLastBuyMoneyType"));
    dsLastBuyMoneyType = new TDataSource(this);
    dsLastBuyMoneyType->setObjectName(QStringLiteral("dsLastBuyMoneyType"));
    dsLastBuyMoneyType->SetDataSet(codLastBuyMoneyType);
    edLastBuyMoneyType = NewLookupEditor(gbExchange, "edLastBuyMoneyType", dsLastBuyMoneyType, QStringLiteral("Value"),
                                         nullptr);
    lblLastBuyMoneyType = NewLabel(gbExchange, "lblLastBuyMoneyType", KTr("Покупаем:"), edLastBuyMoneyType);
    buy->addRow(lblLastBuyMoneyType, edLastBuyMoneyType);
    exchange->addLayout(buy);
    frRates = new TfrGrid(gbExchange);
    frRates->setObjectName(QStringLiteral("frRates"));
    frRates->aAdd->setText(KTr("Ввести курс"));
    frRates->aAdd->setToolTip(KTr("Ввести курс"));
    frRates->aRemove->setText(KTr("Удалить курс"));
    frRates->aRemove->setToolTip(KTr("Удалить курс"));
    exchange->addWidget(frRates, 1);
    CardLayout()->addWidget(gbExchange, 1);

    ccdMoneyTypeRates = new TCoatedColDataSet(this);
    ccdMoneyTypeRates->setObjectName(QStringLiteral("ccdMoneyTypeRates"));
    // The rates are closed and opened again for each other money type, so work on columns hangs on
    // this event and not on the construction.
    ccdMoneyTypeRates->AfterOpen = [this](TCoatedDataSet *ds) { ccdMoneyTypeRatesAfterOpen(ds); };
    ccdMoneyTypeRates->BeforeInsert = [this](TCoatedDataSet *ds) { ccdMoneyTypeRatesBeforeInsert(ds); };
    QWidget::setTabOrder(edCode, edName);
    QWidget::setTabOrder(edName, edSign);
    QWidget::setTabOrder(edSign, edLastBuyMoneyType);
    QWidget::setTabOrder(edLastBuyMoneyType, frRates->ugGrid);
    resize(420, 440);
}

TfrmMoneyTypeCard::~TfrmMoneyTypeCard()
{
    // The links call back into this card. They go first, so that closing the data sets below no
    // longer reaches the handlers.
    m_cardLink.reset();
    m_lastBuyLink.reset();
    m_gridLink.reset();
    // The callback captures this card and must not run while the grid is being taken down.
    frRates->ugGrid->OnGetCellParams = nullptr;
    // The frame stores its layout while the rates are still open.
    delete frRates;
    frRates = nullptr;
    // The data sets are children of the card and outlive its own members: those are destroyed
    // before QObject deletes the children. Closing here ends their work while m_lastBuy still
    // exists.
    ccdMoneyTypeRates->Close();
    codLastBuyMoneyType->Close();
}

std::unique_ptr<ISpecialConsumer> TfrmMoneyTypeCard::CreateObjectConsumer()
{
    return std::make_unique<TRateQuestionConsumer>(this);
}

void TfrmMoneyTypeCard::InitForm()
{
    TfrmCard::InitForm();
    // Must exist before AfterConstruction binds it to its data set; UpdateRateCaptions does
    // nothing as long as it is missing.
    m_lastBuy = std::make_unique<TLastBuyMoneyType>();
    m_noRates = std::make_unique<TMoneyTypeRatesBasic>();
    // The default money type is only a first proposal. If the manager is missing or the id is 0,
    // the choice stays empty.
    if (TDefaultSettingsManager *settings = GetDefaultSettingsManager())
        if (const TId id = settings->GetNode<TMoneyTypeDefaultSettings>()->MoneyType; id != 0)
            m_lastBuy->SetAttrValue(QStringLiteral("Value"), TVariant(id));
    if (TDM *dm = DM())
    {
        edLastBuyMoneyType->LookupParams().SetKeyField(QStringLiteral("Id"));
        edLastBuyMoneyType->LookupParams().SetLookupField(QStringLiteral("Name"));
        edLastBuyMoneyType->LookupParams().SetDataSource(dm->dsMoneyTypes);
    }
}

void TfrmMoneyTypeCard::AfterConstruction()
{
    TfrmCard::AfterConstruction();
    ApplyRegistryToDataSetFields(codCardData, GetRegistryItem());
    frRates->dsGrid->SetDataSet(ccdMoneyTypeRates);
    // Bound before the rates first open, so that their columns are the grid's from the start.
    frRates->ugGrid->SetDataSource(frRates->dsGrid);
    frRates->ugGrid->SetEditing(true);
    frRates->ugGrid->OnGetCellParams = [this](int row, const TGridColumn *column, TGridCellParams &params) {
        frRatesugGridGetCellParams(row, column, params);
    };
    // Rates come in through the dialog only.
    disconnect(frRates->aAdd, &QAction::triggered, nullptr, nullptr);
    // The call above removes every receiver of the action, the frame's own included, so the order
    // matters: connected earlier, this handler would be lost as well.
    connect(frRates->aAdd, &QAction::triggered, this, Guarded([this] { frRatesaAddExecute(); }));
    m_gridLink = std::make_unique<TEventDataLink>();
    m_gridLink->OnRecordChanged = [this](TField *field) { RunGuarded(nullptr, [&] { frRatesdsGridDataChange(field); }); };
    // Opening and closing the rates changes which actions make sense, so it runs the same handler
    // as a move to another row.
    m_gridLink->OnActiveChanged = [this] { RunGuarded(nullptr, [&] { frRatesdsGridDataChange(nullptr); }); };
    m_gridLink->SetDataSource(frRates->dsGrid);

    codLastBuyMoneyType->SetObject(m_lastBuy.get());
    codLastBuyMoneyType->Open();
    m_lastBuyLink = std::make_unique<TEventDataLink>();
    m_lastBuyLink->OnRecordChanged = [this](TField *field) {
        RunGuarded(nullptr, [&] { dsLastBuyMoneyTypeDataChange(field); });
    };
    m_lastBuyLink->SetDataSource(dsLastBuyMoneyType);
    m_cardLink = std::make_unique<TEventDataLink>();
    m_cardLink->OnRecordChanged = [this](TField *field) { RunGuarded(nullptr, [&] { dsCardDataDataChange(field); }); };
    m_cardLink->SetDataSource(dsCardData);
    // Brings up captions and history for the initial choice without waiting for an edit. If the
    // link has already done it, ReloadRates finds the same value loaded and returns.
    dsLastBuyMoneyTypeDataChange(nullptr);
    frRates->Setup(GetRegistryItemOfClass(TMoneyTypeCrossRate::StoredClass()), RatesGridSettingsName, nullptr, this,
                   QStringLiteral("Id;ObjVersion;Rate;BuyMoneyType;SellMoneyType;EffBuyMoneyType;EffSellMoneyType;IsCrossRate"));
    UpdateRateCaptions();
}

void TfrmMoneyTypeCard::dsCardDataDataChange(TField *)
{
    UpdateRateCaptions();
}

void TfrmMoneyTypeCard::dsLastBuyMoneyTypeDataChange(TField *)
{
    UpdateRateCaptions();
    ReloadRates();
}

void TfrmMoneyTypeCard::ReloadRates()
{
    const TId other = m_lastBuy->Value;
    // A change event with the same value costs nothing: with 5 loaded, another event for 5 returns
    // here, while 7 goes on and loads. The Null test keeps "nothing loaded yet" apart from a
    // loaded value of 0.
    if (ccdMoneyTypeRates->Active() && other == m_loadedValue.AsInt64() && !m_loadedValue.IsNull())
        return;
    m_loadedValue = TVariant(other);
    // The collection is exchanged only while the data set is closed. If loading throws, it stays
    // closed, and the Active test above lets the next call try again.
    ccdMoneyTypeRates->Close();
    // Without another money type the grid shows an empty history, keeping its columns.
    if (other == 0 || other == GetObjectId())
    {
        // Null tells OpenRateDialog and RateOfRow that there is no history to work on. The card's
        // own money type counts as no choice, since it has no rate against itself.
        m_shownRates = nullptr;
        ccdMoneyTypeRates->SetCollection(m_noRates.get());
    }
    else
    {
        // The holder lives until the end of the block and so covers the loading of the history.
        const ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, 200);
        m_shownRates = GetMoneyType()->GetRates(other);
        ccdMoneyTypeRates->SetCollection(m_shownRates);
    }
    ccdMoneyTypeRates->Open();
    // Called directly, so the buttons fit the new collection even if no row change is reported.
    frRatesdsGridDataChange(nullptr);
}

// Works in a fixed order: fields, columns, registry titles, and last the captions with the signs,
// which the registry's titles would otherwise overwrite.
void TfrmMoneyTypeCard::ccdMoneyTypeRatesAfterOpen(TCoatedDataSet *dataSet)
{
    TRegistryItem *item = GetRegistryItemOfClass(TMoneyTypeCrossRate::StoredClass());
    ApplyRegistryToDataSetFields(dataSet, item);
    // Setting the columns makes them anew: the registry's titles come after.
    frRates->ugGrid->SetColumnFields({QStringLiteral("RateDate"), QStringLiteral("EffRate"), QStringLiteral("EffInvRate")});
    ApplyRegistryToGridColumns(frRates->ugGrid, item);
    UpdateRateCaptions();
}

void TfrmMoneyTypeCard::ccdMoneyTypeRatesBeforeInsert(TCoatedDataSet *)
{
    // Refuses a row started in the grid itself; a rate needs the dialog's checks.
    Abort();
}

// Prefers the title the grid shows now. Without such a column the last computed caption is given,
// and for a field never captioned an empty string.
QString TfrmMoneyTypeCard::RateColumnCaption(const QString &fieldName) const
{
    const TGridColumn *column = FindGridColumn(frRates->ugGrid, fieldName);
    return column ? column->TitleCaption() : m_rateCaptions.value(fieldName);
}

void TfrmMoneyTypeCard::UpdateRateCaptions()
{
    if (!m_lastBuy || !GetMoneyType())
        return;
    // The signs are crossed: EffRate carries the sign of the chosen money type, EffInvRate that of
    // the card's own. On a card with sign "$" and "€" chosen, the titles are "1 € =" and "1 $ =".
    m_rateCaptions[QStringLiteral("EffRate")] = Format(KTr("1 %s ="), {MoneyTypeSign(m_lastBuy->Value)});
    m_rateCaptions[QStringLiteral("EffInvRate")] = Format(KTr("1 %s ="), {GetMoneyType()->Sign});
    for (auto it = m_rateCaptions.cbegin(); it != m_rateCaptions.cend(); ++it)
        if (TGridColumn *column = FindGridColumn(frRates->ugGrid, it.key()))
            column->SetTitleCaption(it.value());
    // Sent even when the grid has no such columns, because RateColumnCaption can answer from the
    // stored captions.
    emit RateCaptionsChanged();
}

void TfrmMoneyTypeCard::frRatesaAddExecute()
{
    OpenRateDialog();
}

void TfrmMoneyTypeCard::OpenRateDialog()
{
    // Without the other money type there is no rate to enter: the user is shown where it goes.
    if (!m_shownRates)
    {
        // The focus is set before the error is raised, so the user is left in the field to fill.
        // The message quotes the label without its colon: "Покупаем:" becomes "Покупаем".
        edLastBuyMoneyType->setFocus(Qt::OtherFocusReason);
        QString caption = lblLastBuyMoneyType->text();
        caption.remove(QLatin1Char(':'));
        RaiseGUIErrorFmt(KTr("Требуется ввести значение поля \"%s\""), {caption});
    }
    const TId other = m_lastBuy->Value;
    // The key joins this card's address and the other money type, so two cards, or two choices in
    // one card, have different keys. The zero character keeps the parts apart: "1A" with 25 and
    // "1A2" with 5 would otherwise give the same text.
    const QString key = PointerToHex(this) + QChar(0) + IdToStr(other);
    Manager()->OpenForm(QStringLiteral("MoneyTypeRateDlg"), key, this, nullptr, {TVariant(other)});
}

// Gives null unless the row can be trusted to belong to the shown history. ReloadRates sets
// m_shownRates before the data set gets the collection, so both must agree, and the row must lie
// within the loaded part.
TMoneyTypeCrossRate *TfrmMoneyTypeCard::RateOfRow(int row) const
{
    if (!ccdMoneyTypeRates->Active() || !m_shownRates || ccdMoneyTypeRates->Collection() != m_shownRates || row < 0 || row >= m_shownRates->LoadedCount())
        return nullptr;
    return m_shownRates->Rate(row);
}

void TfrmMoneyTypeCard::frRatesdsGridDataChange(TField *)
{
    const auto *rate = dynamic_cast<TMoneyTypeCrossRate *>(ccdMoneyTypeRates->Active() ? ccdMoneyTypeRates->CurrentObject()
                                                                                        : nullptr);
    frRates->aAdd->setEnabled(ccdMoneyTypeRates->Active());
    // A cross rate cannot be removed here. With a single cross rate in the history, adding is
    // enabled and removing is not; with an empty history the second branch disables removing.
    if (rate && rate->IsCrossRate)
        frRates->aRemove->setEnabled(false);
    else
        frRates->aRemove->setEnabled(ccdMoneyTypeRates->Active() && !ccdMoneyTypeRates->IsEmpty());
}

void TfrmMoneyTypeCard::frRatesugGridGetCellParams(int row, const TGridColumn *column, TGridCellParams &params)
{
    const TMoneyTypeCrossRate *rate = RateOfRow(row);
    if (!rate || !rate->IsCrossRate)
        return;
    // The colour marks the whole row of a cross rate, while only its two rate cells are made
    // read-only here; the date cell keeps the setting it came with.
    params.Background = CrossRateColor;
    if (IsField(column, "EffRate") || IsField(column, "EffInvRate"))
        params.ReadOnly = true;
}

namespace {
const bool UVLMoneyTypeCardRegistered = [] {
    const TCoatedClassRegistrar<TLastBuyMoneyType> lastBuy;
    const TCoatedClassRegistrar<TSettingsLastBuyMoneyType> item;
    const TCoatedClassRegistrar<TMoneyTypeCardSettings> settings;
    TRegInfo info;
    info.Id = QStringLiteral("MoneyTypeCard");
    info.FormClass = FormClassOf<TfrmMoneyTypeCard>();
    info.Register();
    // From here on the card's settings are of the class that also remembers the other money type,
    // not just size and position.
    AssociateFormSettings<TfrmMoneyTypeCard, TMoneyTypeCardSettings>();
    return true;
}();
} // namespace

#include "moc_UVLMoneyTypeCard.cpp"
