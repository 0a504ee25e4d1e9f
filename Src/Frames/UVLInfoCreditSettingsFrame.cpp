/*
 * Builds the settings form of a debts module in code and ties editors to the module's fields by
 * name through dsModule. The constructor lays out a header panel with the display options above a
 * panel with the pick lists of borrowings and lendings. Those lists get their data source in
 * ModuleChanged instead, and the destructor detaches the editors before the widgets are deleted.
 */
#include "UVLInfoCreditSettingsFrame.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKObjectSelectList.h"
#include "UKTranslate.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

TfrInfoCreditSettings::TfrInfoCreditSettings(QWidget *owner)
    : TfrInfoWindowModuleSettings(owner)
{
    setObjectName(QStringLiteral("frInfoCreditSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    auto *header = new QGridLayout(pnlHeader);
    header->setContentsMargins(0, 0, 0, 0);
    lblMoneyType = new QLabel(KTr("Отображать в:"), pnlHeader);
    lblMoneyType->setObjectName(QStringLiteral("lblMoneyType"));
    edMoneyType = NewMoneyTypeLookup(pnlHeader, KTr("Исходная валюта"));
    lblMoneyType->setBuddy(edMoneyType);
    header->addWidget(lblMoneyType, 0, 0);
    header->addWidget(edMoneyType, 0, 1);
    rgValueType = new TDBEditorRadioGroup(pnlHeader);
    rgValueType->setObjectName(QStringLiteral("rgValueType"));
    rgValueType->setTitle(KTr(" Текстовые метки "));
    // The second list holds the stored values in the order of the captions: 0 is icivtBalance and
    // 1 is icivtPaid, so a change on one side needs the same on the other.
    rgValueType->SetItems({KTr("Остаток долга"), KTr("Выплаты основного долга")},
                          {QStringLiteral("0"), QStringLiteral("1")});
    rgValueType->SetDataSource(dsModule);
    rgValueType->SetDataField(QStringLiteral("ValueType"));
    header->addWidget(rgValueType, 1, 0, 1, 2);
    // The field text must equal a name given in TInfoCreditModule::Published, as nothing checks it
    // at compile time.
    const auto check = [this, header](const char *name, const QString &caption, const char *field, int row) {
        auto *box = new TDBEditorCheckBox(pnlHeader);
        box->setObjectName(QLatin1String(name));
        box->setText(caption);
        box->SetDataSource(dsModule);
        box->SetDataField(QLatin1String(field));
        header->addWidget(box, row, 0, 1, 2);
        return box;
    };
    edActualBorrowings = check("edActualBorrowings", KTr("Показывать актуальные кредиты"), "ActualBorrowings", 2);
    edActualLendings = check("edActualLendings", KTr("Показывать актуальные займы"), "ActualLendings", 3);
    header->setColumnStretch(1, 1);
    layout->addWidget(pnlHeader);
    pnlFilter = new QWidget(this);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto *filterLayout = new QVBoxLayout(pnlFilter);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    oslFIlter = new TObjectSelectList(pnlFilter);
    oslFIlter->setObjectName(QStringLiteral("oslFIlter"));
    // The first text of an entry names both the list item and the published field of the module
    // that holds its ids.
    const std::tuple<const char *, const char *, QString> entries[] = {
        {"Borrowings", "BorrowingMultiPickList", KTr("Кредиты (дополнительно)")},
        {"Lendings", "LendingMultiPickList", KTr("Займы (дополнительно)")},
    };
    for (const auto &[name, pickList, caption] : entries) {
        TObjectSelectListItem *item = oslFIlter->Items().Add();
        item->SetBlankSelectionMode(bsmNone);
        item->SetPickListRegInfoId(QLatin1String(pickList));
        item->SetName(QLatin1String(name));
        item->SetCaption(caption);
    }
    filterLayout->addWidget(oslFIlter);
    layout->addWidget(pnlFilter, 1);
}

TfrInfoCreditSettings::~TfrInfoCreditSettings()
{
    // The editors are child widgets, which QWidget deletes only in its own destructor, after the
    // derived parts are gone. Detaching here ends their use of dsModule while it still exists.
    for (int i = 0; i < oslFIlter->Items().Count(); ++i)
        oslFIlter->Items().Item(i)->SetDataSource(nullptr);
    edMoneyType->SetDataSource(nullptr);
    rgValueType->SetDataSource(nullptr);
    edActualBorrowings->SetDataSource(nullptr);
    edActualLendings->SetDataSource(nullptr);
}

void TfrInfoCreditSettings::ModuleChanged()
{
    // The base class goes first, so the lists are bound after it has dealt with the change.
    TfrInfoWindowModuleSettings::ModuleChanged();
    for (int i = 0; i < oslFIlter->Items().Count(); ++i)
        oslFIlter->Items().Item(i)->SetDataSource(dsModule);
}

#include "moc_UVLInfoCreditSettingsFrame.cpp"
