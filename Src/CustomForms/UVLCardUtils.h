#pragma once
// What the operation cards share: editors bound to a card's data by field,
// reference editors over the application data module's lists, and the lock
// buttons that choose which figure of a transfer or exchange is computed.

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UDBMemo.h"

#include <QPointer>
#include <QStringList>
#include <QToolButton>

class QLabel;
class QWidget;
class TRegistryItem;

// Names an editor and binds it to the field; answers it.
template <class E>
E *BindFieldEditor(E *editor, const char *name, TDataSource *source, const QString &field)
{
    editor->setObjectName(QLatin1String(name));
    editor->SetDataSource(source);
    editor->SetDataField(field);
    return editor;
}

// An editor of the field, named Name.
TDBEditor *NewFieldEditor(QWidget *parent, const char *name, TDataSource *source, const QString &field);
class TDBDateEdit;
class TDBEditorFixedStates;
// A date editor and a fixed-state editor of the field, named Name.
TDBDateEdit *NewDateEditor(QWidget *parent, const char *name, TDataSource *source, const QString &field);
TDBEditorFixedStates *NewStatesEditor(QWidget *parent, const char *name, TDataSource *source, const QString &field);
// An editor of several lines of the field, named Name.
TDBMemo *NewMemoEditor(QWidget *parent, const char *name, TDataSource *source, const QString &field);
TDBEditorNumeric *NewNumericEditor(QWidget *parent, const char *name, TDataSource *source, const QString &field,
                                   const TRegistryItem *item);
// A reference editor whose list is the application data module's list of the
// referenced class, showing the reference type's display attribute.
TDBEditorLookup *NewLookupEditor(QWidget *parent, const char *name, TDataSource *source, const QString &field,
                                 const TRegistryItem *item);
// The data module's list whose objects are the lookup's rows of the item; nil when none.
TDataSource *ListSourceOf(const TRegistryItem *referenced);
// The list of an editor already bound to its field (once the item is known).
void SetLookupList(TDBEditorLookup *editor, const TRegistryItem *item);
// Lists of the reference editors and formats of the numeric editors under
// Root that are bound to Source, from the registry item of its class.
void ApplyRegistryToEditors(QWidget *root, TDataSource *source, const TRegistryItem *item);
// A money type shown beside an amount: read-only, no list, skipped by Tab.
TDBEditorLookup *NewMoneyTypeView(QWidget *parent, const char *name, TDataSource *source, const QString &field);
QLabel *NewLabel(QWidget *parent, const char *name, const QString &text, QWidget *buddy = nullptr);
// Tab walks the widgets in this order, as the user fills the card top to bottom.
void SetTabChain(const QList<QWidget *> &chain);

// A computed field's editors cannot be typed into, look like the window's
// buttons and are skipped by Tab; the others are ordinary editors.
void SetComputedLook(QWidget *editor, bool computed);

// The lock buttons of a card: button i marks CalcField value i as computed
// and guards the fields listed for it.
class TCalcFieldLocks
{
public:
    struct TLock
    {
        QToolButton *Button;
        QStringList Fields;
    };

    // Each button becomes checkable in a group of its own.
    void Setup(const QList<TLock> &locks);
    int IndexOf(const QObject *button) const;
    // A lock's click: the dataset's CalcField becomes the button's index; other buttons do nothing.
    void Click(QObject *button, TCoatedDataSet *dataSet) const;
    // Buttons, pictures and editors (found under Root by field name) from the computed index.
    void Update(QWidget *root, int calcField) const;
    const QList<TLock> &Locks() const { return m_locks; }

private:
    QList<TLock> m_locks;
};

// The parent group of a classified object chosen from the group tree: a tree
// drop-down on the editor and the names from the same groups. Parented to the
// card; it lets the editor go before the groups do.
class TParentGroupLookup : public QObject
{
public:
    TParentGroupLookup(QWidget *card, TDBEditorLookup *editor, const TClass *groupClass);
    ~TParentGroupLookup() override;

private:
    QPointer<TDBEditorLookup> m_editor;
    class TTreeDropDown *m_dropDown;
    TCoatedColDataSet *m_groups;
    TDataSource *m_source;
};

// A lock button: a checkable tool button with the kernel's lock picture.
QToolButton *NewLockButton(QWidget *parent, const char *name);
