/*
 * Edits the settings of a balances module through the dataset and source inherited from the base
 * frame. The lookup, radio groups and account list are bound to fields, whereas the group tree is
 * filled and read back in code. TModuleLink reports changes of the dataset to ModuleDataChanged,
 * which shows either the account list or the group tree and loads the tree the first time it is
 * needed. Checks made in the tree travel back through GroupsChecked.
 */
#include "UVLInfoAccountSettingsFrame.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKClassifier.h"
#include "UKCoatedDataSet.h"
#include "UKKernelImages.h"
#include "UKObjectSelectList.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccountGroup.h"
#include "UVLInfoAccountFrame.h"
#include "UVLItemSelectTree.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

// Every change of the module's values.
class TfrInfoAccountSettings::TModuleLink : public TDataLink
{
public:
    explicit TModuleLink(TfrInfoAccountSettings *frame)
        : m_frame(frame)
    {
    }
    // The field is ignored: ModuleDataChanged reads what it needs from the module and may be
    // called repeatedly.
    void RecordChanged(TField *) override { m_frame->ModuleDataChanged(); }
    void ActiveChanged() override { m_frame->ModuleDataChanged(); }

private:
    // Not owned. The frame owns the link through m_link, so the pointer stays valid for the link's
    // life.
    TfrInfoAccountSettings *m_frame;
};

TfrInfoAccountSettings::TfrInfoAccountSettings(QWidget *owner)
    : TfrInfoWindowModuleSettings(owner)
{
    setObjectName(QStringLiteral("frInfoAccountSettings"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lblMoneyType = new QLabel(KTr("Валюта отображения:"), this);
    lblMoneyType->setObjectName(QStringLiteral("lblMoneyType"));
    edMoneyType = NewMoneyTypeLookup(this, KTr("Основная валюта"));
    lblMoneyType->setBuddy(edMoneyType);
    layout->addWidget(lblMoneyType, 0, 0);
    layout->addWidget(edMoneyType, 0, 1, 1, 3);
    // Items are the captions and values the texts stored for them, matched by position, so the two
    // lists need the same order and length.
    const auto radio = [this, layout](const char *name, const QString &caption, const char *field,
                                      const QStringList &items, const QStringList &values, int column) {
        auto *group = new TDBEditorRadioGroup(this);
        group->setObjectName(QLatin1String(name));
        group->setTitle(caption);
        group->SetItems(items, values);
        group->SetDataSource(dsModule);
        group->SetDataField(QLatin1String(field));
        layout->addWidget(group, 1, column);
        return group;
    };
    // Stores the numbers of the display kinds themselves, which need not equal the button
    // positions.
    rgDisplayKind = radio("rgDisplayKind", KTr(" Отображение "), "DisplayKind", {KTr("Текст"), KTr("График")},
                          {QString::number(gtdkText), QString::number(gtdkHorHistogram)}, 0);
    // Here and in the next two groups the literals repeat the numbers of the enums, such as 1 for
    // iagAccountGroups. Renumbering an enum means changing them as well.
    rgGroupping = radio("rgGroupping", KTr(" Группировка "), "Groupping", {KTr("Счета"), KTr("Группы счетов")},
                        {QStringLiteral("0"), QStringLiteral("1")}, 1);
    rgSorting = radio("rgSorting", KTr(" Сортировка "), "Sorting", {KTr("Название"), KTr("Сумма")},
                      {QStringLiteral("0"), QStringLiteral("1")}, 2);
    rgHotLinkKind = radio("rgHotLinkKind", KTr(" Действие "), "HotLinkKind",
                          {KTr("Показать счета"), KTr("Показать операции")}, {QStringLiteral("0"), QStringLiteral("1")},
                          3);
    pnlFilter = new QWidget(this);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto *filterLayout = new QVBoxLayout(pnlFilter);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    oslAccounts = new TObjectSelectList(pnlFilter);
    oslAccounts->setObjectName(QStringLiteral("oslAccounts"));
    TObjectSelectListItem *item = oslAccounts->Items().Add();
    item->SetBlankSelectionMode(bsmAll);
    item->SetPickListRegInfoId(QStringLiteral("AccountMultiPickList"));
    item->SetName(QStringLiteral("Accounts"));
    frAccountGroups = new TfrItemSelectTree(pnlFilter);
    frAccountGroups->setObjectName(QStringLiteral("frAccountGroups"));
    // Both selectors share one panel and the tree starts hidden, in line with the default grouping
    // by accounts.
    frAccountGroups->setVisible(false);
    filterLayout->addWidget(oslAccounts);
    filterLayout->addWidget(frAccountGroups);
    layout->addWidget(pnlFilter, 2, 0, 1, 4);
    layout->setRowStretch(2, 1);
    m_link = std::make_unique<TModuleLink>(this);
}

TfrInfoAccountSettings::~TfrInfoAccountSettings()
{
    // The link goes first, so that detaching the other editors can't call back into a frame that
    // is being destroyed.
    m_link->SetDataSource(nullptr);
    oslAccounts->Items().Item(0)->SetDataSource(nullptr);
    edMoneyType->SetDataSource(nullptr);
    for (TDBEditorRadioGroup *group : {rgDisplayKind, rgGroupping, rgSorting, rgHotLinkKind})
        group->SetDataSource(nullptr);
}

void TfrInfoAccountSettings::ModuleChanged()
{
    TfrInfoWindowModuleSettings::ModuleChanged();
    oslAccounts->Items().Item(0)->SetDataSource(dsModule);
    m_link->SetDataSource(dsModule);
    // Called directly so that the right selector shows even if attaching the link reported
    // nothing.
    ModuleDataChanged();
}

void TfrInfoAccountSettings::ModuleDataChanged()
{
    // The cast also gives null when there is no module yet, and then nothing is touched.
    const auto *module = dynamic_cast<TInfoAccountModule *>(Module());
    if (!module)
        return;
    const bool byGroups = module->Groupping == iagAccountGroups;
    oslAccounts->setVisible(!byGroups);
    frAccountGroups->setVisible(byGroups);
    // The classifier doubles as the mark that the tree is loaded; from then on a call merely
    // switches visibility.
    if (!byGroups || m_classifier)
        return;
    m_classifier = TClassifier::Create(TAccountGroup::StaticClass(), nullptr);
    frAccountGroups->LoadTree(m_classifier.get(), false, false, {ImageListIcon(GetKernelImages().siFolder)});
    TIdArray ids = TextToIds(module->AccountGroups);
    if (module->ShowUnclassifiedAccounts)
        ids << 0;
    // Selected before OnChange is assigned, so showing the stored groups does not write them back
    // as an edit. Id 0 stands for the unclassified accounts.
    frAccountGroups->SetSelection(ids, 0);
    frAccountGroups->OnChange = [this](TfrItemSelectTree *) { GroupsChecked(); };
}

void TfrInfoAccountSettings::GroupsChecked()
{
    TIdArray ids;
    frAccountGroups->GetSelectedIdList(ids);
    // The dataset must be in edit state before its fields are set. Changes reported meanwhile
    // reach ModuleDataChanged, which leaves the tree alone because m_classifier is already set.
    codModule->Edit();
    codModule->FieldByName(QStringLiteral("ShowUnclassifiedAccounts"))->SetValue(ids.contains(0));
    // Checked ids 0, 3, 9 set the flag to true and store 3 and 9; the 0 has to be read before it
    // is removed.
    ids.removeAll(0);
    codModule->FieldByName(QStringLiteral("AccountGroups"))->SetValue(IdsToText(ids));
}

#include "moc_UVLInfoAccountSettingsFrame.cpp"
