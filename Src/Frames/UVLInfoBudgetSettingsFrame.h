#pragma once
// The settings of a budget module: the budget and, in a tree of each side's
// lines, the lines shown; the choice goes by the lines' persistent ids and is
// remembered per budget while the frame lives.

#include "UKTree.h"
#include "UVLBudgetLineIntf.h"
#include "UVLInfoWindowModuleSettingsFrame.h"

#include <QHash>
#include <QStringList>
#include <memory>

class QLabel;
class QTabWidget;
class QWidget;
class TBudget;
class TBudgetPartData;
class TCoatedColDataSet;
class TDBEditor;
class TDBEditorLookup;
class TfrItemSelectTree;
class TVariant;

// A budget line in an item select tree: its row is built in memory from its
// line source; ids come from a process-wide counter and are never stored.
class TBudgetPartNode : public TObjTreeObject
{
    K_STORED_RECORD(TBudgetPartNode, TObjTreeObject)
public:
    QString Name;
    QString PersistentId;
    static void Published(TPublisher<TBudgetPartNode> &p)
    {
        p.Field("Name", &TBudgetPartNode::Name);
        p.Field("PersistentId", &TBudgetPartNode::PersistentId);
    }
    static QString GetTableName() { return QString(); }
    QString GetNameAttr() const override { return QStringLiteral("Name"); }
    std::unique_ptr<TObjTree> CreateChildren() override;
    const TCoatedClass *GetChildClass() const override;
    void DoAfterLoad(const IReadDBObjectPtr &row) override;

    // A root node over the source.
    static std::unique_ptr<TBudgetPartNode> CreateRoot(const IBudgetLineSourcePtr &source);
    const IBudgetLineSourcePtr &Source() const { return m_source; }
    const TBudgetLineSourceArray &ChildSources() const { return m_children; }
    // The next id of the process-wide counter.
    static qint64 NextNodeId();

private:
    void SetSource(const IBudgetLineSourcePtr &source);
    IBudgetLineSourcePtr m_source;
    TBudgetLineSourceArray m_children;
};

class TBudgetPartNodeChildren : public TObjTree
{
    K_COATED_COLLECTION(TBudgetPartNodeChildren, TObjTree, TBudgetPartNode)
public:
    void GetLoadQuery(IQueryPtr &query) override;
};

class TfrInfoBudgetSettings : public TfrInfoWindowModuleSettings
{
    Q_OBJECT
public:
    explicit TfrInfoBudgetSettings(QWidget *owner = nullptr);
    ~TfrInfoBudgetSettings() override;

    QWidget *pnlBudget;
    QLabel *lblBudget;
    TDBEditorLookup *edBudget;
    QWidget *pnlElements;
    QTabWidget *pcElements;
    QWidget *tsIncome;
    QWidget *tsExpenses;
    TfrItemSelectTree *frIncome;
    TfrItemSelectTree *frExpenses;
    TCoatedColDataSet *ccdBudgets;
    TDataSource *dsBudgets;

    void edBudgetGetText(TDBEditor *sender, const TVariant &value, bool displayText, QString &text);
    void edBudgetAfterPost(TDBEditor *sender, const TVariant &value);
    void RebuildTrees();
    // The node of the side whose persistent id is the id; nil when none.
    TBudgetPartNode *FindNode(bool isIncome, const QString &persistentId) const;
    TfrItemSelectTree *Tree(bool isIncome) const { return isIncome ? frIncome : frExpenses; }

protected:
    void ModuleChanged() override;

private:
    void TreeChecked(bool isIncome);
    void Remember(TId budget, bool isIncome, const QStringList &ids);

    bool m_budgetsLoaded = false;
    TId m_treesBudget = 0;
    std::unique_ptr<TBudget> m_budget;
    std::unique_ptr<TBudgetPartData> m_parts[2];
    std::unique_ptr<TBudgetPartNode> m_roots[2];
    // Node key of the tree -> node, per side ([1] income).
    QHash<QString, TBudgetPartNode *> m_nodes[2];
    // Budget id -> the chosen persistent ids, per side.
    QHash<TId, QStringList> m_memory[2];
    QHash<TId, QString> m_names;
    std::unique_ptr<TStoredRecordCollection> m_budgets;
    // What the pick-list button of the budget editor picks.
    std::shared_ptr<class TRegistryReferenceType> m_budgetType;
};
