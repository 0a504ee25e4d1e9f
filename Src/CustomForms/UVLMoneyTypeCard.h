/*
 * Declares the money type card with the objects behind its choice of another money type.
 * TLastBuyMoneyType holds the current choice as an object that an editor can be bound to. The
 * settings classes keep pairs of the card's money type and the one last chosen with it, read from
 * and written to the card through LastBuyMoneyType. The card follows its data through three links
 * and shares the shown history and its captions with the rate dialog, which it informs by a
 * signal.
 */
#pragma once
// The money type card: code, name and sign, and the rate history against one
// other money type chosen by the user, remembered per money type.

#include "UDBEditor.h"
#include "UDBEditorLookup.h"
#include "UKCard.h"
#include "UKFormSettings.h"
#include "UKGridFrame.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRate.h"

#include <QHash>

class QGroupBox;
class QLabel;
class TMoneyTypeRates;

// The other money type whose rates the card shows.
class TLastBuyMoneyType : public TCoatedObject
{
    K_COATED(TLastBuyMoneyType, TCoatedObject)
public:
    // 0 stands for no choice; the card then shows an empty history.
    TId Value = 0;
    static void Published(TPublisher<TLastBuyMoneyType> &p)
    {
        p.Field<pt::TMoneyTypeId>("Value", &TLastBuyMoneyType::Value);
    }
};

class TSettingsLastBuyMoneyType : public TCoatedObject
{
    K_COATED(TSettingsLastBuyMoneyType, TCoatedObject)
public:
    // The key of the entry: the money type whose card was open. SellMoneyType is the one chosen in
    // that card, 0 if none was.
    TId BuyMoneyType = 0;
    TId SellMoneyType = 0;
    static void Published(TPublisher<TSettingsLastBuyMoneyType> &p)
    {
        p.Field<pt::TMoneyTypeId>("BuyMoneyType", &TSettingsLastBuyMoneyType::BuyMoneyType);
        p.Field<pt::TMoneyTypeId>("SellMoneyType", &TSettingsLastBuyMoneyType::SellMoneyType);
    }
};

class TSettingsLastBuyMoneyTypes : public TCoatedCollection
{
    K_COATED_COLLECTION(TSettingsLastBuyMoneyTypes, TCoatedCollection, TSettingsLastBuyMoneyType)
public:
    TSettingsLastBuyMoneyType *Item(int index) const
    {
        // The cast is unchecked and relies on the collection being declared for this item class.
        return static_cast<TSettingsLastBuyMoneyType *>(GetItem(index));
    }
    TSettingsLastBuyMoneyType *Find(TId buyMoneyType) const;
};

class TMoneyTypeCardSettings : public TUniqueFormSizePosSettings
{
    K_COATED(TMoneyTypeCardSettings, TUniqueFormSizePosSettings)
public:
    // Made together with the settings, so both transfer methods can use it without a null test.
    std::unique_ptr<TSettingsLastBuyMoneyTypes> LastBuyMoneyTypes = std::make_unique<TSettingsLastBuyMoneyTypes>(this);
    static void Published(TPublisher<TMoneyTypeCardSettings> &p)
    {
        p.Field("LastBuyMoneyTypes", &TMoneyTypeCardSettings::LastBuyMoneyTypes);
    }
    void ApplyToForm() override;
    void ReadFromForm() override;
};

class TfrmMoneyTypeCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmMoneyTypeCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmMoneyTypeCard() override;

    QLabel *lblCode;
    TDBEditor *edCode;
    QLabel *lblName;
    TDBEditor *edName;
    QLabel *lblSign;
    TDBEditor *edSign;
    QGroupBox *gbExchange;
    QLabel *lblLastBuyMoneyType;
    TDBEditorLookup *edLastBuyMoneyType;
    TfrGrid *frRates;
    TCoatedColDataSet *ccdMoneyTypeRates;
    TCoatedObjDataSet *codLastBuyMoneyType;
    TDataSource *dsLastBuyMoneyType;

    const TStoredRecordClass *ObjectClass() const override { return TMoneyType::StoredClass(); }
    // Null while the card has no object, which UpdateRateCaptions tests for.
    TMoneyType *GetMoneyType() const { return static_cast<TMoneyType *>(Object()); }
    TLastBuyMoneyType *LastBuyMoneyType() const { return m_lastBuy.get(); }
    // The history the grid shows; nil while it shows none.
    TMoneyTypeRates *ShownRates() const { return m_shownRates; }
    void ReloadRates();
    void UpdateRateCaptions();
    void OpenRateDialog();
    // The caption of the grid's column of the field.
    QString RateColumnCaption(const QString &fieldName) const;

    void dsCardDataDataChange(TField *field);
    void dsLastBuyMoneyTypeDataChange(TField *field);
    void ccdMoneyTypeRatesAfterOpen(TCoatedDataSet *dataSet);
    void ccdMoneyTypeRatesBeforeInsert(TCoatedDataSet *dataSet);
    void frRatesaAddExecute();
    void frRatesdsGridDataChange(TField *field);
    void frRatesugGridGetCellParams(int row, const TGridColumn *column, TGridCellParams &params);

signals:
    // The captions of the rate columns changed (the dialog's labels follow them).
    void RateCaptionsChanged();

protected:
    void InitForm() override;
    void AfterConstruction() override;
    // Supplies the consumer that turns the replacement question into a Yes/No dialog.
    std::unique_ptr<ISpecialConsumer> CreateObjectConsumer() override;

private:
    class TRateQuestionConsumer;
    // Null for a row outside the loaded history.
    TMoneyTypeCrossRate *RateOfRow(int row) const;

    std::unique_ptr<TLastBuyMoneyType> m_lastBuy;
    // The three links are reset by hand in the destructor, ahead of the data they watch.
    std::unique_ptr<TEventDataLink> m_cardLink;
    std::unique_ptr<TEventDataLink> m_lastBuyLink;
    std::unique_ptr<TEventDataLink> m_gridLink;
    // Not owned; it comes from the money type's GetRates and is replaced at each reload.
    TMoneyTypeRates *m_shownRates = nullptr;
    // The id for which ReloadRates last ran, Null before the first run; 0 is a real value here.
    TVariant m_loadedValue;
    // Captions by field name, kept so that they are known even when the grid lacks the column.
    QHash<QString, QString> m_rateCaptions;
};
