#pragma once
// The card of an income or expense document and of their plans: a header, the
// grid of lines and the total. The document computes; the card shows it and
// moves through the lines.

#include "UKCard.h"
#include "UKDBEditorLookupPick.h"
#include "UKGridFrame.h"
#include "UKList.h"
#include "UVLEarnSpend.h"

#include <QPointer>

class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class TDBEditorLookup;
class TEventDataLink;

// Opens the commodity pick list in the group the user last picked from.
class TCommodityPickerInitializer : public IPickerFormInitializer,
                                    public std::enable_shared_from_this<TCommodityPickerInitializer>
{
public:
    void InitializeForm(TfrmUnique *form) override;
    TId GroupId() const { return m_groupId; }
    void SetGroupId(TId id) { m_groupId = id; }

private:
    TId m_groupId = 0;
};
using TCommodityPickerInitializerPtr = std::shared_ptr<TCommodityPickerInitializer>;

// Tells its initializer the group of the list's tree when the user picks.
class TCommodityPickupHandler : public IPickupHandler
{
public:
    explicit TCommodityPickupHandler(TCommodityPickerInitializerPtr initializer)
        : m_initializer(std::move(initializer))
    {
    }
    void Pickup(TfrmList *list) override;

private:
    TCommodityPickerInitializerPtr m_initializer;
};

class TfrmEarnSpendCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmEarnSpendCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmEarnSpendCard() override;

    QFrame *pnlHeader;
    QLabel *lblCommonTradePlace;
    TDBEditorLookup *edCommonTradePlace;
    QFrame *pnlItems;
    TfrGrid *frItems;
    QFrame *pnlDetails;
    QLabel *lblAccount;
    TDBEditorLookup *edAccount;
    QMenu *miItemUp;
    QAction *miItemUpOne;
    QAction *miItemUpBeginning;
    QMenu *miItemDown;
    QAction *miItemDownOne;
    QAction *miItemDownEnding;
    QFrame *pnlTotal;
    QLabel *lblTotal;
    QLabel *lblTotalValue;
    QLabel *lblTotalMoneyType;
    TCoatedColDataSet *ccdItems;

    TEarnSpend *GetEarnSpend() const { return static_cast<TEarnSpend *>(Object()); }
    // Enter in the line grid: the next visible column, wrapping onto the next
    // (Shift: previous) line; false when there is no such line.
    bool MoveToNextColumn();
    void MoveCurrentItem(int delta);

    // The handlers the form's controls call.
    void frItemsugGridKeyPress(QKeyEvent *event, bool &handled);
    void frItemsugGridCloseEditor(QAbstractItemDelegate::EndEditHint hint);
    void edCommonTradePlaceBeforePost(TDBEditor *sender, TVariant &value, bool &doPost);
    virtual void dsCardDataDataChange(TField *field);
    void ccdItemsAfterOpen(TCoatedDataSet *dataSet);
    void ccdItemsAfterInsert(TCoatedDataSet *dataSet);
    void miItemUpOneClick() { MoveCurrentItem(-1); }
    void miItemUpBeginningClick();
    void miItemDownOneClick() { MoveCurrentItem(1); }
    void miItemDownEndingClick();

protected:
    void InitForm() override;
    void AfterConstruction() override;
    // A document is of an account, in its money type.
    QStringList RequiredFields() const override { return {QStringLiteral("Account"), QStringLiteral("MoneyType")}; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The header's grid layout, for the descendants' rows.
    QGridLayout *HeaderLayout() const { return m_headerLayout; }
    QGridLayout *DetailsLayout() const { return m_detailsLayout; }
    // The registry item of the document's lines.
    TRegistryItem *LinesRegistryItem() const;

private:
    QGridLayout *m_headerLayout;
    QGridLayout *m_detailsLayout;
    std::unique_ptr<TEventDataLink> m_cardLink;
    // One memory of the commodity group for every editor of the column.
    TCommodityPickerInitializerPtr m_commodityPicker;
    // Enter's direction: Shift goes back.
    bool m_backward = false;
    // The move was made when Enter was offered as a shortcut; its key press is dropped.
    bool m_swallowEnter = false;
};
