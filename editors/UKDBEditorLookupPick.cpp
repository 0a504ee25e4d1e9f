/*
 * Gives lookup editors a button that opens a pick list, shows the card of the current value or
 * creates a new object. The manager learns from form registrations which list serves which table,
 * and AttachPicker uses that to fit an editor with the button and, on request, a popup with an add
 * bar. Answers arrive later, from the list's pickup handler or a new card's save callback, and
 * both end in SetPickedId. Hiding the editor or destroying the button closes the list and the new
 * card.
 */
#include "UKDBEditorLookupPick.h"

#include "UKApplication.h"
#include "UKCard.h"
#include "UKGUIUtils.h"
#include "UKList.h"
#include "UKRegistry.h"
#include "UKTranslate.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The search starts at the widget itself and climbs its parents; nil when no ancestor is a
// TfrmUnique.
TfrmUnique *OwnerFormOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *f = dynamic_cast<TfrmUnique *>(p))
            return f;
    return nullptr;
}

// Lists and cards open in the manager of the form that hosts the editor; the global manager serves
// when there is no such form or it has no manager.
TFormManager &ManagerOf(QWidget *w)
{
    TfrmUnique *f = OwnerFormOf(w);
    return f && f->Manager() ? *f->Manager() : GetFormManager();
}

void ApplyFormInitializers(const QList<IPickerFormInitializerPtr> &initializers, TfrmUnique *form)
{
    // Callers pass on whatever the open call gave them, so a form that did not open arrives here
    // as nil.
    if (!form)
        return;
    for (const IPickerFormInitializerPtr &i : initializers)
        i->InitializeForm(form);
}

} // namespace

// Takes the list's first picked id into the button's editor.
class TPickListPickupHandler : public IPickupHandler
{
public:
    explicit TPickListPickupHandler(TDBPickerEditorButton *button)
        : Button(button)
    {
    }
    void Pickup(TfrmList *list) override
    {
        if (!Button)
            return;
        // An empty selection leaves the editor's value as it was; of several ids only the first is
        // used.
        const TIdArray ids = list->GetSelectedIds();
        if (!ids.isEmpty())
            Button->SetPickedId(ids.first());
    }
    TDBPickerEditorButton *Button;
};

// Closes what a picker opened once its editor is hidden.
class TPickerHideWatcher : public QObject
{
public:
    // The editor is the watcher's parent, so the watcher cannot outlive the widget it filters.
    TPickerHideWatcher(TDBPickerEditorButton *button, QWidget *editor)
        : QObject(editor)
        , m_button(button)
    {
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            RunGuarded(nullptr, [this] { m_button->CloseOpened(); });
        // The event is only observed; returning true would keep the editor from handling its own
        // events.
        return false;
    }

private:
    TDBPickerEditorButton *m_button;
};

// ---------------------------------------------------------------------------
// TDBPickerEditorButton

TDBPickerEditorButton::TDBPickerEditorButton(TDBEditorButtons *c, const QString &pickListRegInfoId)
    : TDBEllipsisEditorButtonBase(c)
    , PickListRegInfoId(pickListRegInfoId)
    , m_handler(std::make_shared<TPickListPickupHandler>(this))
{
    m_watcher = new TPickerHideWatcher(this, c->Editor());
}

TDBPickerEditorButton::~TDBPickerEditorButton()
{
    // A list or a card callback may still reach the handler after this button is gone; the nil
    // pointer makes a late pick do nothing.
    m_handler->Button = nullptr;
    // Removed before the forms are closed, so that a Hide event of the editor cannot call back
    // into a button under destruction.
    delete m_watcher.data();
    RunGuarded(nullptr, [this] { CloseOpened(); });
}

TDBEditorCustomLookup *TDBPickerEditorButton::LookupEditor() const
{
    return qobject_cast<TDBEditorCustomLookup *>(Editor());
}

TfrmList *TDBPickerEditorButton::PickList() const
{
    return m_list;
}

TfrmCard *TDBPickerEditorButton::NewObjectCard() const
{
    return m_newCard;
}

QString TDBPickerEditorButton::CardFormId() const
{
    // Empty when the id is unknown or belongs to a registration that is not a list.
    auto *reg = dynamic_cast<TListRegInfo *>(ManagerOf(Editor()).FindRegInfo(PickListRegInfoId));
    return reg ? reg->CardFormId : QString();
}

void TDBPickerEditorButton::Click()
{
    if (OnClick)
        OnClick(this);
    // While its list is open, another click brings that list forward, with its selection and
    // initializers left as they are.
    if (m_list) {
        BringFormToFront(m_list);
        return;
    }
    TfrmList *list = nullptr;
    ManagerOf(Editor()).OpenForm(PickListRegInfoId, QString(), nullptr, list);
    if (!list)
        return;
    m_list = list;
    list->AddPickupHandler(m_handler);
    if (TField *f = Editor()->GetField()) {
        const TId id = f->Value().AsInt64();
        // Id 0 counts as no value. Otherwise the current object is both selected and made the
        // current row, so the list opens where the editor stands.
        if (id != 0) {
            list->AddIdsToSelection({id});
            list->ccdItems->Locate(QStringLiteral("Id"), id);
        }
    }
    // The list receives the same object initializers that CreateNewObject applies directly to the
    // object of its card.
    for (int i = 0; i < ObjectInitializers.Count(); ++i)
        list->Initializers()->Add(ObjectInitializers.GetItem(i));
    ApplyFormInitializers(ListFormInitializers, list);
}

void TDBPickerEditorButton::HandleKey(QKeyEvent *event, bool &handled)
{
    // The base class goes first, and a key it has handled is not looked at again.
    TDBEllipsisEditorButtonBase::HandleKey(event, handled);
    if (handled || event->key() != Qt::Key_F4)
        return;
    // The keypad flag is dropped because the modifiers are compared exactly below: F4 and Shift+F4
    // match, while Ctrl+F4 and Alt+F4 stay unhandled.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        // The key is consumed even when the editor is empty and no card opens.
        handled = true;
        if (!Editor()->text().isEmpty())
            OpenObjectCard();
    } else if (mods == Qt::ShiftModifier) {
        handled = true;
        CreateNewObject();
    }
}

void TDBPickerEditorButton::OpenObjectCard()
{
    TField *f = Editor()->GetField();
    if (!f || f->IsNull())
        return;
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(ManagerOf(Editor()), CardFormId(), f->Value().AsInt64(), nullptr, &card);
    ApplyFormInitializers(CardFormInitializers, card);
}

void TDBPickerEditorButton::CreateNewObject()
{
    // The add bar calls this from inside the drop-down, which has to close before the card
    // appears.
    if (TDBEditorCustomLookup *editor = LookupEditor())
        editor->CloseUp(false);
    // The previous new card is closed while m_newCard still points to it; the assignment below
    // would lose track of it.
    if (m_newCard)
        m_newCard->CloseForm();
    // The callback runs when the card is saved, perhaps after the button has died. A weak pointer
    // keeps the card from prolonging the handler's life, and both the lock and the Button pointer
    // are checked before use.
    std::weak_ptr<TPickListPickupHandler> handler = m_handler;
    TfrmCard *card = nullptr;
    TfrmCard::OpenNewCardWithHandler(ManagerOf(Editor()), CardFormId(), nullptr, {},
                                     [handler](TfrmGenericMDIDlg *dialog) {
                                         auto h = handler.lock();
                                         auto *saved = dynamic_cast<TfrmCard *>(dialog);
                                         if (h && h->Button && saved)
                                             h->Button->SetPickedId(saved->Object()->Id());
                                     },
                                     &card);
    m_newCard = card;
    if (!card)
        return;
    // The object is prepared before the form initializers run, so these see its initial values.
    ObjectInitializers.Initialize(card->Object());
    ApplyFormInitializers(CardFormInitializers, card);
}

void TDBPickerEditorButton::SetPickedId(TId id)
{
    // Checked at the moment of the pick, since the editor may have become read-only or lost its
    // field while the list or card was open. OnPicked is not called for a refused pick.
    TDBEditorCustomLookup *editor = LookupEditor();
    if (!editor || editor->EffectiveReadOnly() || !editor->GetField())
        return;
    editor->AcceptValue(TVariant(id));
    if (OnPicked)
        OnPicked();
}

void TDBPickerEditorButton::CloseOpened()
{
    if (m_newCard)
        m_newCard->CloseForm();
    if (m_list)
        m_list->CloseForm();
}

// ---------------------------------------------------------------------------
// TPopupWithAddButton

namespace {

// Every part of the bar creates a new object when clicked.
class TAddBar : public QFrame
{
public:
    std::function<void()> OnClick;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QFrame::mouseReleaseEvent(e);
        // The release must fall inside the bar: pressing it and dragging away before letting go
        // creates nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
            OnClick();
    }
};

} // namespace

TPopupWithAddButton::TPopupWithAddButton(QWidget *parent)
    : TStdLookupPopup(parent)
{
    setObjectName(QStringLiteral("PopupWithAddButton"));
    auto *bar = new TAddBar(this);
    m_bar = bar;
    bar->setObjectName(QStringLiteral("AddBar"));
    bar->setFrameShape(QFrame::NoFrame);
    bar->setBackgroundRole(QPalette::Button);
    bar->setAutoFillBackground(true);
    bar->setCursor(Qt::PointingHandCursor);
    // An unscaled 18 gives a bar of 20 pixels. The height is fixed, so ExtraHeight can report it
    // before the popup is first laid out.
    bar->setFixedHeight(ScaleToScreenDPI(18) + 2);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 2, 4, 0);
    layout->setSpacing(4);
    m_shortCut = new QLabel(QKeySequence(Qt::SHIFT | Qt::Key_F4).toString(QKeySequence::NativeText), bar);
    m_shortCut->setObjectName(QStringLiteral("lblShortCut"));
    m_link = new QLabel(KTr("Создать новый"), bar);
    m_link->setObjectName(QStringLiteral("lblCreateNew"));
    QFont f = m_link->font();
    f.setUnderline(true);
    m_link->setFont(f);
    m_link->setForegroundRole(QPalette::Link);
    layout->addWidget(m_shortCut);
    layout->addWidget(m_link);
    layout->addStretch();
    // The bar is a child of the popup, so the captured pointer stays valid as long as the bar can
    // be clicked. The button is set after construction and is therefore tested on each click.
    bar->OnClick = [this] {
        RunGuarded(nullptr, [this] {
            if (m_button)
                m_button->CreateNewObject();
        });
    };
    PopupLayout()->addWidget(bar);
}

int TPopupWithAddButton::ExtraHeight() const
{
    return m_bar->height();
}

int TPopupWithAddButton::MinimumPopupWidth() const
{
    // Both labels must fit beside 24 fixed pixels: hints of 50 and 90 give a minimum of 164.
    return 16 + m_shortCut->sizeHint().width() + m_link->sizeHint().width() + 8;
}

// ---------------------------------------------------------------------------
// TDBEditorLookupPickManager

class TDBEditorLookupPickManager::TDBEditorLookupPickLists : public IFormManagerListener
{
public:
    explicit TDBEditorLookupPickLists(TDBEditorLookupPickManager *manager)
        : m_manager(manager)
    {
    }
    void FormRegistered(TRegInfo *registration) override
    {
        // Only single-pick lists with an item class are remembered. The table name is stored in
        // upper case, so a search must use an upper-case key too.
        auto *list = dynamic_cast<TListRegInfo *>(registration);
        if (m_manager && list && list->PickListKind == plkSingle && list->ItemClass)
            m_manager->m_lists.insert(list->ItemClass->GetTableName().toUpper(), list->Id);
    }
    TDBEditorLookupPickManager *m_manager;
};

TDBEditorLookupPickManager::TDBEditorLookupPickManager()
    : m_listener(std::make_shared<TDBEditorLookupPickLists>(this))
{
    Listen(GetFormManager());
}

// The same listener serves further managers as well, so their lists all end up in one map.
void TDBEditorLookupPickManager::Listen(TFormManager &manager)
{
    manager.AddRegistrationListener(m_listener);
}

TDBEditorLookupPickManager::~TDBEditorLookupPickManager()
{
    // Form managers may still share the listener; with the pointer cleared, a later registration
    // no longer touches this manager.
    m_listener->m_manager = nullptr;
}

void TDBEditorLookupPickManager::AttachPickers(QWidget *control, TDataSource *source, TRegistryItem *item,
                                               bool withAddPopup, bool hideDropDownButton,
                                               const TPickerAttachedEvent &onAttached)
{
    if (!control || !item)
        return;
    // findChildren returns descendants only, so a control that is itself a lookup editor is added
    // by hand.
    QList<TDBEditorLookup *> editors = control->findChildren<TDBEditorLookup *>();
    if (auto *self = qobject_cast<TDBEditorLookup *>(control))
        editors.prepend(self);
    for (TDBEditorLookup *editor : editors) {
        if (editor->DataSource() != source)
            continue;
        // The editor's data field names the attribute; one that is missing or not of a reference
        // type gets no picker.
        TRegistryAttr *attr = item->FindAttr(editor->DataField());
        auto *type = attr ? dynamic_cast<TRegistryReferenceType *>(attr->AttrType()) : nullptr;
        if (type)
            AttachPicker(editor, type, withAddPopup, hideDropDownButton, onAttached);
    }
}

bool TDBEditorLookupPickManager::AttachPicker(TDBEditorLookup *editor, TRegistryReferenceType *type,
                                              bool withAddPopup, bool hideDropDownButton,
                                              const TPickerAttachedEvent &onAttached)
{
    // Every check comes before the first change, so a false result leaves the editor as it was.
    TRegistryItem *referenced = type ? type->LookupRepository() : nullptr;
    if (!editor || !referenced)
        return false;
    const QString formId = PickListOf(referenced->RepositoryName());
    if (formId.isEmpty())
        return false;
    auto *button = editor->BuiltInButtons()->Add<TDBPickerEditorButton>(formId);
    if (hideDropDownButton)
        editor->SetDropDownButton(false);
    if (withAddPopup) {
        auto *popup = new TPopupWithAddButton(editor);
        popup->SetPickerButton(button);
        editor->SetCustomDropDown(popup);
    }
    // The layout is refreshed once, after the button and drop-down changes, and onAttached then
    // receives a fully fitted editor.
    editor->UpdateLayout();
    if (onAttached)
        onAttached(this, editor, button);
    return true;
}

TDBEditorLookupPickManager &GetDBEditorLookupPickManager()
{
    // Built on the first call, which is also when it starts listening to the global form manager.
    static TDBEditorLookupPickManager manager;
    return manager;
}

#include "moc_UKDBEditorLookupPick.cpp"
