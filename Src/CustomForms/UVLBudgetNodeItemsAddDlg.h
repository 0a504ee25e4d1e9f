#pragma once
// The dialog that places commodity groups and commodities under a budget
// line: a check tree of the commodity groups with their commodities below
// them, the folder "Неклассифицированные" holding the commodities without a
// group. OK hands the checked groups and commodities to the line.

#include "UKClassifier.h"
#include "UKGenericMDIDlg.h"
#include "UKStorageUtil.h"
#include "UVLBudgetLineIntf.h"

class TCoatedCollection;
class TCoatedCollectionIndex;
class TfrItemSelectTree;

// A node of the dialog's tree: a commodity group (object type 0) or a commodity (1).
class TBudgetNodeItemTarget : public TClassifierGroup
{
    K_STORED_RECORD(TBudgetNodeItemTarget, TClassifierGroup)
public:
    static QString GetTableName() { return QStringLiteral("CommGroup"); }
    std::unique_ptr<TObjTree> CreateChildren() override;
    // The tree only picks: nothing is added, moved, edited or deleted through it.
    TId AddSiblingNode() override { return 0; }
    bool CanMoveUnder(TObjTreeObject *) override { return false; }
    bool CanAddSibling() override { return false; }
    bool CanAddChild() override { return false; }
    bool CanDeleteNode() override { return false; }
    bool CanEditNode() override { return false; }
};

class TBudgetNodeItemFolder : public TClassifierFolder
{
    K_STORED_RECORD(TBudgetNodeItemFolder, TClassifierFolder)
public:
    std::unique_ptr<TObjTree> CreateChildren() override;
    bool CanMoveUnder(TObjTreeObject *) override { return false; }
    bool CanAddChild() override { return false; }
};

// Subgroups first, then commodities, each by name.
class TBudgetNodeItemTargets : public TClassifierGroups
{
    K_COATED_COLLECTION(TBudgetNodeItemTargets, TClassifierGroups, TClassifierGroupBasic)
public:
    void GetLoadQuery(IQueryPtr &query) override;
    QList<int> GetSortAttrs() const override;
};

class TBudgetNodeItemClassifier : public TClassifier
{
    K_STORED_RECORD(TBudgetNodeItemClassifier, TClassifier)
public:
    // Nil commodities: those of the application data module.
    static std::unique_ptr<TBudgetNodeItemClassifier> Create(TCoatedCollection *commodities = nullptr);
    ~TBudgetNodeItemClassifier() override;
    std::unique_ptr<TObjTree> CreateChildren() override;
    // The commodities whose Parent is the id (0: without a group).
    QList<TCoatedObject *> CommoditiesOf(TId parent) const;

private:
    std::unique_ptr<TCoatedCollectionIndex> m_commsByParent;
};

// The rows of the inner group query (object type 0), then, unless the node is the folder "Все", one row
// per commodity of the node (object type 1) with its Id and Name.
class TBudgetNodeItemQuery : public TBasicQuery
{
public:
    TBudgetNodeItemQuery(const IQueryPtr &inner, const QList<TCoatedObject *> &commodities);
    ~TBudgetNodeItemQuery() override;
    TVariant GetValue(int index) override;
    IMetaDataPtr GetMetaData() override { return m_metaData; }
    IStoragePtr GetStorage() override { return m_inner->GetStorage(); }

protected:
    bool DoNext() override;
    void DoExecute() override;

private:
    IQueryPtr m_inner;
    IMetaDataPtr m_metaData;
    QList<TCoatedObject *> m_commodities;
    int m_innerCount = 0;
    int m_objectTypeIndex = -1, m_nameIndex = -1, m_idIndex = -1;
    bool m_innerDone = false;
    int m_position = -1; // in the commodities once the inner rows are read
};

class TBudgetNodeItemMetaData : public TBasicMetaData
{
public:
    explicit TBudgetNodeItemMetaData(const IMetaDataPtr &inner);
};

class TfrmBudgetNodeItemsAddDlg : public TfrmGenericMDIDlg
{
    Q_OBJECT
public:
    explicit TfrmBudgetNodeItemsAddDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmBudgetNodeItemsAddDlg() override;

    TfrItemSelectTree *frCommGroups;

    TBudgetNodeItemClassifier *Classifier() const { return m_classifier.get(); }

protected:
    void AfterConstruction() override;
    void DoOK() override;

private:
    std::unique_ptr<TBudgetNodeItemClassifier> m_classifier;
};

// Opens a new items dialog over the line's wrapper; answers the form.
TfrmUnique *OpenBudgetNodeItemsAddDlg(const std::shared_ptr<IBudgetLineAddChildComms> &addChildComms,
                                      TfrmUnique *owner, TFormManager &manager = GetFormManager());
