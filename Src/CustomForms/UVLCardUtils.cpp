/*
 * Creates the editors of the cards, bound to a data source and field, and sets them up from
 * registry descriptions. Reference attributes give a lookup its key, display field and list; float
 * attributes give a numeric editor its format. Since these are found by the editor's field name,
 * binding has to come first. The rest covers the lock buttons, where a CalcField index decides
 * which editors are read-only, and a lookup that takes its parent group from a tree.
 */
#include "UVLCardUtils.h"

#include "UKClassifier.h"
#include "UKTreeDropDown.h"

#include "UKCoatedDataSet.h"
#include "UKGUIUtils.h"
#include "UKKernelImages.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UDBEditorFixedStates.h"
#include "UDBDateEdit.h"
#include "UVLDM.h"

#include <QLabel>

// Walks from the referenced class to the collection behind its lookup, then searches the data
// module for a dataset over that very collection. Collections are compared by pointer, so an equal
// copy does not count, and the first match wins. Each missing link on the way answers nil.
TDataSource *ListSourceOf(const TRegistryItem *referenced)
{
    TDM *dm = DM();
    if (!dm || !referenced || !referenced->RepositoryLookup())
        return nullptr;
    TCoatedCollection *rows = referenced->RepositoryLookup()->LookupCollection();
    if (!rows)
        return nullptr;
    for (TDataSource *source : dm->findChildren<TDataSource *>())
        if (auto *ds = dynamic_cast<TCoatedColDataSet *>(source->DataSet()); ds && dm->CollectionOf(ds) == rows)
            return source;
    return nullptr;
}

TDBEditor *NewFieldEditor(QWidget *parent, const char *name, TDataSource *source, const QString &field)
{
    return BindFieldEditor(new TDBEditor(parent), name, source, field);
}

TDBDateEdit *NewDateEditor(QWidget *parent, const char *name, TDataSource *source, const QString &field)
{
    return BindFieldEditor(new TDBDateEdit(parent), name, source, field);
}

TDBEditorFixedStates *NewStatesEditor(QWidget *parent, const char *name, TDataSource *source, const QString &field)
{
    return BindFieldEditor(new TDBEditorFixedStates(parent), name, source, field);
}

TDBMemo *NewMemoEditor(QWidget *parent, const char *name, TDataSource *source, const QString &field)
{
    return BindFieldEditor(new TDBMemo(parent), name, source, field);
}

TDBEditorNumeric *NewNumericEditor(QWidget *parent, const char *name, TDataSource *source, const QString &field,
                                   const TRegistryItem *item)
{
    auto *editor = BindFieldEditor(new TDBEditorNumeric(parent), name, source, field);
    // Without an item, or for an attribute that is no float, the editor keeps its default format.
    const TRegistryAttr *attr = item ? item->FindAttr(field) : nullptr;
    if (auto *type = attr ? dynamic_cast<const TRegistryFloat *>(attr->AttrType()) : nullptr)
        InitNumericEditorByFloatType(editor, type);
    return editor;
}

TDBEditorLookup *NewLookupEditor(QWidget *parent, const char *name, TDataSource *source, const QString &field,
                                 const TRegistryItem *item)
{
    auto *editor = BindFieldEditor(new TDBEditorLookup(parent), name, source, field);
    SetLookupList(editor, item);
    return editor;
}

// Needs an editor already bound, as the attribute is found by its DataField. If the attribute is
// no reference, the editor is left untouched.
void SetLookupList(TDBEditorLookup *editor, const TRegistryItem *item)
{
    const TRegistryAttr *attr = item ? item->FindAttr(editor->DataField()) : nullptr;
    auto *type = attr ? dynamic_cast<const TRegistryReferenceType *>(attr->AttrType()) : nullptr;
    if (!type)
        return;
    editor->LookupParams().SetKeyField(QStringLiteral("Id"));
    editor->LookupParams().SetLookupField(type->LookupDisplay.isEmpty() ? QStringLiteral("Name") : type->LookupDisplay);
    // When no list is found, the key and display fields are set all the same and the editor keeps
    // the list source it had.
    if (TDataSource *list = ListSourceOf(type->LookupRepository()))
        editor->LookupParams().SetDataSource(list);
}

// Serves editors created before the registry item was known. Comparing the data source matters
// because another dataset's editors under the same root may use the same field names.
void ApplyRegistryToEditors(QWidget *root, TDataSource *source, const TRegistryItem *item)
{
    if (!root || !item)
        return;
    for (TDBEditorLookup *editor : root->findChildren<TDBEditorLookup *>())
        if (editor->DataSource() == source)
            SetLookupList(editor, item);
    for (TDBEditorNumeric *editor : root->findChildren<TDBEditorNumeric *>())
    {
        const TRegistryAttr *attr = editor->DataSource() == source ? item->FindAttr(editor->DataField()) : nullptr;
        if (auto *type = attr ? dynamic_cast<const TRegistryFloat *>(attr->AttrType()) : nullptr)
            InitNumericEditorByFloatType(editor, type);
    }
}

TDBEditorLookup *NewMoneyTypeView(QWidget *parent, const char *name, TDataSource *source, const QString &field)
{
    // With no item given, the editor gets no list here; SetLookupList or ApplyRegistryToEditors
    // can supply it later.
    TDBEditorLookup *editor = NewLookupEditor(parent, name, source, field, nullptr);
    editor->SetReadOnly(true);
    editor->SetDropDownButton(false);
    editor->setFocusPolicy(Qt::NoFocus);
    editor->setMaximumWidth(70);
    return editor;
}

QLabel *NewLabel(QWidget *parent, const char *name, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

void SetTabChain(const QList<QWidget *> &chain)
{
    // Links neighbours from front to back: A, B, C gives A to B, then B to C. A chain of fewer
    // than two widgets changes nothing.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void SetComputedLook(QWidget *editor, bool computed)
{
    if (!editor)
        return;
    // Setting the same state again reloads the editor's text from its field,
    // which would throw away an amount still being typed there.
    if (auto *db = qobject_cast<TDBEditor *>(editor))
    {
        if (db->ReadOnly() != computed)
            db->SetReadOnly(computed);
    }
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setReadOnly(computed);
    QPalette palette = editor->palette();
    // Colours come from the style, not from the editor's own palette, whose Base may still be the
    // button colour of an earlier call; otherwise an unlocked editor could never turn back.
    const QPalette standard = editor->style()->standardPalette();
    palette.setColor(QPalette::Base, computed ? standard.color(QPalette::Button) : standard.color(QPalette::Base));
    editor->setPalette(palette);
    editor->setFocusPolicy(computed ? Qt::ClickFocus : Qt::StrongFocus);
}

// A button's place in the list is its CalcField value, so the first is 0 and the third is 2.
// Reordering the list changes what stored values mean.
void TCalcFieldLocks::Setup(const QList<TLock> &locks)
{
    m_locks = locks;
    for (const TLock &lock : m_locks)
    {
        if (!lock.Button)
            throw EKernel(QStringLiteral("A lock button is missing"));
        lock.Button->setCheckable(true);
        lock.Button->setAutoExclusive(false);
    }
}

int TCalcFieldLocks::IndexOf(const QObject *button) const
{
    for (int i = 0; i < m_locks.size(); ++i)
        if (m_locks[i].Button == button)
            return i;
    return -1;
}

void TCalcFieldLocks::Click(QObject *button, TCoatedDataSet *dataSet) const
{
    const int index = IndexOf(button);
    if (index < 0)
        return;
    // The dataset goes into edit mode before the field is written. Nothing visible is adjusted
    // here: Qt has already toggled the clicked button, and Update brings buttons and editors in
    // line with the new value.
    dataSet->Edit();
    dataSet->FieldByName(QStringLiteral("CalcField"))->SetValue(TVariant(index));
}

// With two locks and calcField 1, button 0 is released and its editors accept typing, while button
// 1 is checked and its editors are read-only. A value that matches no index, such as -1, releases
// them all. If two locks list the same field, the later one decides its look.
void TCalcFieldLocks::Update(QWidget *root, int calcField) const
{
    TdmKernelImages &images = GetKernelImages();
    for (int i = 0; i < m_locks.size(); ++i)
    {
        const bool computed = calcField == i;
        QToolButton *button = m_locks[i].Button;
        // Emits no clicked signal, so a handler on clicks is not called again from here.
        button->setChecked(computed);
        button->setIcon((computed ? images.siLockGrayed : images.siLock)->GetIcon());
        // A field with no control under the root is skipped, as SetComputedLook ignores nil.
        for (const QString &field : m_locks[i].Fields)
            SetComputedLook(FindControlByFieldName(root, field), computed);
    }
}

QToolButton *NewLockButton(QWidget *parent, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setIconSize(QSize(16, 16));
    button->setIcon(GetKernelImages().siLock->GetIcon());
    // A click leaves the keyboard focus in the editor the user was typing in.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

TParentGroupLookup::TParentGroupLookup(QWidget *card, TDBEditorLookup *editor, const TClass *groupClass)
    : QObject(card)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("ParentGroupLookup"));
    m_dropDown = new TTreeDropDown(card, groupClass);
    editor->SetCustomDropDown(m_dropDown);
    m_groups = new TCoatedColDataSet(this);
    m_groups->setObjectName(QStringLiteral("ccdGroups"));
    // The names come from the groups of the drop-down's own classifier, so the tree and the
    // editor's text agree. That is why the drop-down is created before the dataset.
    m_groups->SetCollection(m_dropDown->Classifier()->PlainGroups());
    m_groups->Open();
    m_source = new TDataSource(this);
    m_source->setObjectName(QStringLiteral("dsGroups"));
    m_source->SetDataSet(m_groups);
    editor->LookupParams().SetDataSource(m_source);
    editor->LookupParams().SetKeyField(QStringLiteral("Id"));
    editor->LookupParams().SetLookupField(QStringLiteral("Name"));
}

TParentGroupLookup::~TParentGroupLookup()
{
    // The card may have destroyed the editor already; the QPointer is nil then and there is
    // nothing to detach.
    if (m_editor)
    {
        m_editor->CloseUp(false);
        m_editor->LookupParams().SetDataSource(nullptr);
        m_editor->SetCustomDropDown(nullptr);
    }
    // The dataset reads a collection of the drop-down's classifier, so it is closed before the
    // drop-down is deleted. The dataset and its source are children of this object and go with it.
    m_groups->Close();
    delete m_dropDown;
}
