#pragma once
// Merging two reference-book items that mean one thing: every reference to the
// removed item is pointed at the kept one, in the tables and in stored
// settings and reports, and the removed item is deleted, all in one
// transaction. A list whose class has a registered merge action gets the
// command "Объединить...".

#include "UKCoatedObject.h"
#include "UKGenericMDIDlg.h"
#include "UKStoredObject.h"
#include "UKSysTypes.h"
#include "UKType.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class QAction;
class TDataSource;
class TCoatedObjDataSet;
class TDBEditorLookup;
class TfrmList;
class TRegistryReferenceType;
class TMergeAction;

class TMergeParams : public TCoatedObject
{
    K_COATED(TMergeParams, TCoatedObject)
public:
    TId MergeSource = 0; // kept
    TId MergeWith = 0;   // removed

    static void Published(TPublisher<TMergeParams> &p)
    {
        p.Field<pt::TId>("MergeSource", &TMergeParams::MergeSource);
        p.Field<pt::TId>("MergeWith", &TMergeParams::MergeWith);
    }
};

// The command of one list. Owned by the list form; a detached action (no
// owner) merges without any window.
class TMergeAction : public QObject
{
    Q_OBJECT
public:
    // Owner must be a list form (or nil for a detached action).
    TMergeAction(QObject *owner, const TStoredRecordClass *mergedClass);

    const TStoredRecordClass *GetMergedClass() const { return m_mergedClass; }
    TfrmList *List() const { return m_list; }
    QAction *Action() const { return m_action; }

    // Opens "MergeDlg" on the list's current row.
    void ExecuteMerge();
    // One transaction; errors roll it back and pass on. An item merged with itself changes nothing.
    void Merge(const TMergeParams &params);

protected:
    // True skips the generic rewrite of that column (names compared without case).
    virtual bool IsReferenceExcluded(const QString &tableName, const QString &attrName) const;
    virtual void BeforeMerge(const TMergeParams &params);
    virtual void AfterMerge(const TMergeParams &params);
    // The tables whose rows the merge changed, told after the commit.
    void TableChanged(const QString &tableName);
    static bool SameName(const QString &a, const QString &b);

private:
    void RewriteReferences(TId keep, TId drop);
    void RewriteIdListColumn(const QString &table, const QStringList &keyFields, const QString &column, TId keep,
                             TId drop);

    const TStoredRecordClass *m_mergedClass;
    TfrmList *m_list = nullptr;
    QAction *m_action = nullptr;
    QStringList m_changedTables;
};

using TMergeActionFactory = std::function<TMergeAction *(TfrmList *owner)>;

class TMergeRegistry
{
public:
    void Register(const TStoredRecordClass *mergedClass, TMergeActionFactory factory);
    // By class name, then each parent's up to the stored object; false when none.
    bool Find(const TStoredRecordClass *objectClass, TMergeActionFactory &factory) const;

private:
    QHash<QString, TMergeActionFactory> m_actions; // class name -> maker
};

TMergeRegistry &GetMergeRegistry();

// T has a constructor (QObject *owner) and a static MergedClass().
template <class T>
void RegisterMergeAction()
{
    GetMergeRegistry().Register(T::MergedClass(), [](TfrmList *owner) { return new T(owner); });
}

// Gives every list of a merged class, pick lists too, its merge action.
class TMergeListListener : public IUniqueFormListener
{
public:
    void FormEvent(TfrmUnique *form, int event) override;
};

// The process-wide listener; the unit adds it to the process-wide form manager.
const IUniqueFormListenerPtr &GetMergeListListener();
void RegisterMergeDlg(TFormManager &manager);

class TfrmMergeDlg : public TfrmGenericMDIDlg
{
    Q_OBJECT
public:
    explicit TfrmMergeDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmMergeDlg() override;

    TDBEditorLookup *edMergeSource;
    TDBEditorLookup *edMergeWith;
    TDBEditorLookup *edMergeResult;
    TCoatedObjDataSet *codParams;
    TDataSource *dsParams;

    TMergeParams *Params() const { return m_params.get(); }
    TMergeAction *MergeAction() const { return m_action; }

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void DoOK() override;

private:
    std::unique_ptr<TMergeParams> m_params;
    std::shared_ptr<TRegistryReferenceType> m_refType;
    TMergeAction *m_action = nullptr;
};
