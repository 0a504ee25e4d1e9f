/*
 * Lets the user check commodity groups and commodities in a tree and passes the checked ids to a
 * budget line. The classifier indexes the commodities by parent, and each node's children load
 * through a query that returns the subgroup rows followed by the node's commodities. An ObjectType
 * column tells the two kinds apart during loading, sorting and selection. The dialog owns the
 * classifier, shows it after construction, and on OK splits the selection by type before calling
 * the line's AddChildComms.
 */
#include "UVLBudgetNodeItemsAddDlg.h"

#include "UKApplication.h"
#include "UKCoatedCollectionIndex.h"
#include "UKFormSettings.h"
#include "UKKernelImages.h"
#include "UKStoredImage.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLBudgetRegistry.h"
#include "UVLDM.h"
#include "UVLItemSelectTree.h"
#include "UVLRefBookRegistry.h"

#include <QPushButton>

namespace {

// These values are the ObjectType of the tree rows, and their order matters: sorting by them puts
// groups before commodities.
constexpr qint32 UVLBudgetNodeItemsAddDlgGroupType = 0;
constexpr qint32 UVLBudgetNodeItemsAddDlgCommType = 1;

QString UVLBudgetNodeItemsAddDlgParentKey(TId parent)
{
    // Turns a parent id into the text used to search the index: 42 becomes "42", and 0, meaning no
    // group, becomes an empty string.
    return parent == 0 ? QString() : QString::number(parent);
}

} // namespace

// ---------------------------------------------------------------------------
// The tree

std::unique_ptr<TObjTree> TBudgetNodeItemTarget::CreateChildren()
{
    return std::make_unique<TBudgetNodeItemTargets>(this, GetCoatedClass());
}

std::unique_ptr<TObjTree> TBudgetNodeItemFolder::CreateChildren()
{
    return std::make_unique<TBudgetNodeItemTargets>(this, GetChildClass());
}

void TBudgetNodeItemTargets::GetLoadQuery(IQueryPtr &query)
{
    TObjTreeObject *owner = GetOwnerNode();
    // Commodities are leaves, so they get an empty query, as does a collection without an owner
    // node. Otherwise a commodity's id would be taken for a group's.
    if (!owner || owner->ObjectType == UVLBudgetNodeItemsAddDlgCommType) {
        query = CreateEmptyIdQuery();
        return;
    }
    IQueryPtr groups;
    TClassifierGroups::GetLoadQuery(groups);
    QList<TCoatedObject *> comms;
    // The folder of all groups lists groups only. For other nodes the commodities come from the
    // classifier at the root; if the root is of another class, the list stays empty.
    if (owner->Id() != TClassifierFolder::AllFolderId)
        if (auto *classifier = dynamic_cast<TBudgetNodeItemClassifier *>(owner->GetRoot()))
            comms = classifier->CommoditiesOf(owner->Id());
    query = std::make_shared<TBudgetNodeItemQuery>(groups, comms);
}

QList<int> TBudgetNodeItemTargets::GetSortAttrs() const
{
    QList<int> attrs = TClassifierGroups::GetSortAttrs();
    // ObjectType becomes the first sort key, and the inherited keys then order the rows within
    // each type.
    attrs.prepend(GetClassAttrsInfo(ActualItemClass())->Values.Find(QStringLiteral("ObjectType")));
    return attrs;
}

std::unique_ptr<TBudgetNodeItemClassifier> TBudgetNodeItemClassifier::Create(TCoatedCollection *commodities)
{
    if (!commodities) {
        TDM *dm = DM();
        KernelAssert(dm != nullptr, QStringLiteral("The budget items dialog needs the application data module"));
        commodities = dm->CollectionOf(dm->ccdCommodities);
    }
    auto classifier = std::make_unique<TBudgetNodeItemClassifier>();
    classifier->Init(TBudgetNodeItemTarget::StaticClass(), nullptr);
    commodities->Count(); // an index sees only what is loaded
    // The index is built over the caller's collection and CommoditiesOf returns pointers found
    // through it, so that collection must outlive the classifier.
    classifier->m_commsByParent = std::make_unique<TCoatedCollectionIndex>(commodities, QStringLiteral("Parent"));
    return classifier;
}

TBudgetNodeItemClassifier::~TBudgetNodeItemClassifier() = default;

std::unique_ptr<TObjTree> TBudgetNodeItemClassifier::CreateChildren()
{
    return std::make_unique<TClassiferFolders>(this, TBudgetNodeItemFolder::CoatedClass());
}

QList<TCoatedObject *> TBudgetNodeItemClassifier::CommoditiesOf(TId parent) const
{
    return m_commsByParent->FindAll(UVLBudgetNodeItemsAddDlgParentKey(parent));
}

// ---------------------------------------------------------------------------
// The query of a node's children

namespace {
// Copies the inner columns in their positions and appends ObjectType and Name where they are
// absent. For inner columns Id, Parent, Name the result has ObjectType at index 3, and indexes 0
// to 2 still fit the inner query.
TFieldInfoArray UVLBudgetNodeItemsAddDlgFields(const IMetaDataPtr &inner)
{
    TFieldInfoArray fields;
    for (int i = 0; i < inner->FieldCount(); ++i)
        fields << inner->FieldInfo(i);
    const auto add = [&](const QString &name, TAttrType type) {
        if (inner->FindFieldIndex(name) >= 0)
            return;
        TFieldInfo field;
        field.Name = name;
        field.FieldType = type;
        fields << field;
    };
    add(QStringLiteral("ObjectType"), atInteger);
    add(QStringLiteral("Name"), atString);
    return fields;
}
} // namespace

TBudgetNodeItemMetaData::TBudgetNodeItemMetaData(const IMetaDataPtr &inner)
    : TBasicMetaData(UVLBudgetNodeItemsAddDlgFields(inner))
{
}

TBudgetNodeItemQuery::TBudgetNodeItemQuery(const IQueryPtr &inner, const QList<TCoatedObject *> &commodities)
    : m_inner(inner)
    , m_commodities(commodities)
{
    IMetaDataPtr innerMeta = m_inner->GetMetaData();
    if (!innerMeta) {
        // A database query knows its columns once executed.
        m_inner->Execute();
        innerMeta = m_inner->GetMetaData();
    }
    // Indexes below this count exist in the inner query; those from it upwards were appended and
    // must not be passed on.
    m_innerCount = innerMeta->FieldCount();
    m_metaData = std::make_shared<TBudgetNodeItemMetaData>(innerMeta);
    m_objectTypeIndex = m_metaData->FindFieldIndex(QStringLiteral("ObjectType"));
    m_nameIndex = m_metaData->FindFieldIndex(QStringLiteral("Name"));
    m_idIndex = m_metaData->FindFieldIndex(QStringLiteral("Id"));
}

TBudgetNodeItemQuery::~TBudgetNodeItemQuery()
{
    // Called here because the inner query and the commodity list are gone once this body has
    // ended.
    DetachCurrentRow();
}

void TBudgetNodeItemQuery::DoExecute()
{
    m_inner->Execute();
    m_innerDone = false;
    // Before the first commodity, so that the first step in DoNext lands on index 0.
    m_position = -1;
}

bool TBudgetNodeItemQuery::DoNext()
{
    // Reads the inner rows to their end, then steps through the commodities. With 2 groups and 3
    // commodities it answers true five times; the position then stops at 3, so further calls stay
    // false and the inner query is not asked again.
    if (!m_innerDone) {
        if (m_inner->Next())
            return true;
        m_innerDone = true;
    }
    if (m_position < m_commodities.size())
        ++m_position;
    return m_position < m_commodities.size();
}

TVariant TBudgetNodeItemQuery::GetValue(int index)
{
    // On a group row the ObjectType is always the constant, even if the inner query has a column
    // of that name. Other appended columns are null.
    if (!m_innerDone) {
        if (index < m_innerCount && index != m_objectTypeIndex)
            return m_inner->GetValue(index);
        return index == m_objectTypeIndex ? TVariant(UVLBudgetNodeItemsAddDlgGroupType) : TVariant::Null();
    }
    // Past the end, such as position 3 of 3 commodities, there is no row to read.
    if (m_position < 0 || m_position >= m_commodities.size())
        return TVariant::Null();
    const TCoatedObject *comm = m_commodities.at(m_position);
    // A commodity row fills just ObjectType, Id and Name; the remaining group columns are null.
    if (index == m_objectTypeIndex)
        return TVariant(UVLBudgetNodeItemsAddDlgCommType);
    if (index == m_idIndex)
        return comm->GetAttrValue(QStringLiteral("Id"));
    if (index == m_nameIndex)
        return comm->GetAttrValue(QStringLiteral("Name"));
    return TVariant::Null();
}

// ---------------------------------------------------------------------------
// The dialog

TfrmBudgetNodeItemsAddDlg::TfrmBudgetNodeItemsAddDlg(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
{
    setObjectName(QStringLiteral("frmBudgetNodeItemsAddDlg"));
    setWindowTitle(KTr("Добавление статей бюджета"));
    aOK->setText(KTr("Добавить"));
    btnOK->setText(aOK->text());
    frCommGroups = new TfrItemSelectTree(ClientLayout()->parentWidget());
    frCommGroups->setObjectName(QStringLiteral("frCommGroups"));
    ClientLayout()->addWidget(frCommGroups, 1);
    resize(360, 460);
    m_classifier = TBudgetNodeItemClassifier::Create();
}

TfrmBudgetNodeItemsAddDlg::~TfrmBudgetNodeItemsAddDlg()
{
    // The tree control outlives m_classifier, which is destroyed after this body, so it is made to
    // let go of the classifier first.
    frCommGroups->LoadTree(nullptr, false, true, {});
}

void TfrmBudgetNodeItemsAddDlg::AfterConstruction()
{
    TfrmGenericMDIDlg::AfterConstruction();
    TdmKernelImages &images = GetKernelImages();
    const auto icon = [](const TStoredImage *image) { return image ? ImageListIcon(image) : QIcon(); };
    const QString groupIcon = DataModule<TdmCommGroupRegistry>()->riRepository->ObjectSmallIcon;
    // The icons stand in the order of the object types, group at 0 and commodity at 1. An image
    // that is not found gives an empty icon.
    frCommGroups->LoadTree(m_classifier.get(), false, true,
                           {icon(images.Find(groupIcon)), icon(images.Find(TdmBudgetRegistry::siBudgetComm))});
}

void TfrmBudgetNodeItemsAddDlg::DoOK()
{
    TfrmGenericMDIDlg::DoOK();
    TIdArray ids, groups, comms;
    QList<int> types;
    frCommGroups->GetSelection(ids, types);
    // ids and types run in parallel. Ids 5, 9, 12 with types 0, 1, 0 give groups 5, 12 and comms
    // 9.
    for (int i = 0; i < ids.size(); ++i)
        (types.at(i) == UVLBudgetNodeItemsAddDlgCommType ? comms : groups) << ids.at(i);
    // Parameter 0 is the wrapper passed by OpenBudgetNodeItemsAddDlg. The assertion stands before
    // the call, which would otherwise go through a null pointer.
    const auto target = std::dynamic_pointer_cast<IBudgetLineAddChildComms>(GetParam(0).AsInterface());
    KernelAssert(target != nullptr, QStringLiteral("The budget items dialog needs the line to add to"));
    target->AddChildComms(groups, comms);
}

TfrmUnique *OpenBudgetNodeItemsAddDlg(const std::shared_ptr<IBudgetLineAddChildComms> &addChildComms,
                                      TfrmUnique *owner, TFormManager &manager)
{
    TfrmUnique *form = nullptr;
    manager.OpenForm(QStringLiteral("BudgetNodeItemsAddDlg"), QString(), owner, &form,
                     {TVariant(IInterfacePtr(addChildComms))}, true);
    return form;
}

namespace {
// Registers the dialog during static initialization, under the same Id that
// OpenBudgetNodeItemsAddDlg asks for.
const bool UVLBudgetNodeItemsAddDlgRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("BudgetNodeItemsAddDlg");
    info.FormClass = FormClassOf<TfrmBudgetNodeItemsAddDlg>();
    info.Register();
    AssociateFormSettings<TfrmBudgetNodeItemsAddDlg, TUniqueFormSizePosSettings>();
    return true;
}();
} // namespace

#include "moc_UVLBudgetNodeItemsAddDlg.cpp"
