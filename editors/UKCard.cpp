/*
 * Runs a dialog that edits one stored object through a one-row dataset whose data source feeds the
 * controls. InitForm creates the object and its consumers; AfterConstruction opens the dataset on
 * it and then loads it by the id in the form key, or calls InitNewObject when there is none. The
 * modification consumer turns the object's notifications into the card's mode, which decides the
 * OK caption and what IsModified and HasUserChanges report. DoOK ends pending edits, checks the
 * required fields, saves, and makes the saved id the key.
 */
#include "UKCard.h"
#include "UDBEditors.h"
#include "UKAppException.h"
#include "UKApplication.h"
#include "UKControlConsumer.h"
#include "UKDBEditorLookupPick.h"
#include "UKDBGrid.h"
#include "UKKernelImages.h"
#include "UKRegistry.h"
#include "UKDelayedCursor.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKRegistryBinding.h"
#include "UKStorageException.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include <QFrame>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const int CardCursorDelay = 200;
}

// Follows the object's modified state into the card's mode.
class TfrmCard::TModificationConsumer : public IConsumer
{
public:
    explicit TModificationConsumer(TfrmCard *card)
        : m_card(card)
    {
    }
    void ObjectChanged(TEventNotifier *, int code, int depth, const TVariantDynArray &params) override
    {
        // This comes before the depth test, so a change in a nested object also counts as the
        // user's. Changes made before m_defaultsSet is raised are defaults and do not count.
        if (m_card->m_defaultsSet && code != ncDestroying && code != ncModifiedChanged && code != ncShownValuesChanged)
            m_card->m_touched = true;
        if (depth != 0)
            return;
        // A cancelled edit level puts the modified bits back with one -1 and no
        // state notification; the card asks the object then.
        if (code == ncAllChanged)
        {
            if (m_card->m_mode == cmModified && !m_card->m_object->IsModified())
                m_card->SetMode(cmSaved);
            return;
        }
        if (code != ncModifiedChanged)
            return;
        // A notification without parameters is read as unmodified.
        const bool modified = !params.isEmpty() && params.first().AsBoolean();
        if (modified)
        {
            // A card in cmNew stays there however much is typed, so its caption remains that of
            // adding until the object is saved.
            if (m_card->m_mode == cmSaved)
                m_card->SetMode(cmModified);
        }
        else if (!m_card->m_object->IsNew())
            m_card->SetMode(cmSaved);
    }

private:
    TfrmCard *m_card;
};

TfrmCard::TfrmCard(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
{
    setObjectName(QStringLiteral("TfrmCard"));
    setProperty("border", "single");
    setMinimumSize(192, 100);
    pnlCard = new QFrame(pnlClient);
    pnlCard->setObjectName(QStringLiteral("pnlCard"));
    m_cardLayout = new QVBoxLayout(pnlCard);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    ClientLayout()->addWidget(pnlCard, 1);
    codCardData = new TCoatedObjDataSet(this);
    codCardData->setObjectName(QStringLiteral("codCardData"));
    dsCardData = new TDataSource(this);
    dsCardData->setObjectName(QStringLiteral("dsCardData"));
    dsCardData->SetDataSet(codCardData);
}

TfrmCard::~TfrmCard()
{
    // The dataset and the consumers must not outlive the object's last notification.
    codCardData->Close();
    // The consumers are declared after the object and would be destroyed before it by default,
    // leaving it to notify freed memory. Unregistering them and resetting the object here reverses
    // that order.
    if (m_object)
    {
        if (m_modConsumer)
            m_object->RemoveConsumer(m_modConsumer.get());
        m_object->SetSpecialConsumer(nullptr);
        m_object.reset();
    }
}

bool TfrmCard::OpenCard(TFormManager &manager, const QString &formId, TId id, TfrmUnique *owner, TfrmCard **form,
                        const TVariantDynArray &params, bool forceNew)
{
    // An id of 0 gives an empty key, which forces a new instance below; otherwise a second new
    // object would land in the first one's card.
    const QString key = id == 0 ? QString() : IdToStr(id);
    TfrmUnique *f = nullptr;
    const bool result = manager.OpenForm(formId, key, owner, &f, params, forceNew || key.isEmpty());
    if (form)
        *form = dynamic_cast<TfrmCard *>(f);
    return result;
}

bool TfrmCard::OpenPreparedCard(TFormManager &manager, const QString &formId, TId id, TfrmUnique *owner,
                                const std::function<void(TfrmCard &card)> &prepare, TfrmCard **form,
                                const TVariantDynArray &params, bool forceNew)
{
    TfrmCard *card = nullptr;
    const bool made = OpenCard(manager, formId, id, owner, &card, params, forceNew);
    if (card) {
        // Prepare may itself close the card, so the guard is checked before ForceClose touches it.
        QPointer<TfrmCard> guard(card);
        try {
            prepare(*card);
        } catch (...) {
            if (made && guard)
                card->ForceClose();
            throw;
        }
    }
    if (form)
        *form = card;
    return made;
}

IDialogActionHandlerPtr TfrmCard::OpenNewCardWithHandler(TFormManager &manager, const QString &formId,
                                                         TfrmUnique *owner, const TVariantDynArray &params,
                                                         TEventDialogActionHandler::TEvent afterOK, TfrmCard **form)
{
    TfrmCard *card = nullptr;
    OpenCard(manager, formId, 0, owner, &card, params);
    auto handler = std::make_shared<TEventDialogActionHandler>(nullptr, std::move(afterOK), nullptr, nullptr);
    // The handler is returned even when the opened form is not a TfrmCard; it is then attached to
    // nothing.
    if (card)
        card->AddActionHandler(handler);
    if (form)
        *form = card;
    return handler;
}

std::unique_ptr<TStoredObject> TfrmCard::CreateObject() const
{
    const TStoredRecordClass *cls = ObjectClass();
    std::unique_ptr<TObject> obj(cls->Class()->Create());
    auto *stored = dynamic_cast<TStoredObject *>(obj.get());
    if (!stored)
        throw EKernel(QStringLiteral("%1 is not a stored object class").arg(cls->ClassName()));
    // Both pointers name the same object. Ownership is released only after the cast succeeded, so
    // the throw above still frees it.
    obj.release();
    return std::unique_ptr<TStoredObject>(stored);
}

TId TfrmCard::GetObjectId() const
{
    // toLongLong gives 0 for a key that is not a number, so such a card is treated as one for a
    // new object.
    return Key().isEmpty() ? 0 : Key().toLongLong();
}

std::unique_ptr<ISpecialConsumer> TfrmCard::CreateObjectConsumer()
{
    return std::make_unique<TControlConsumer>(this);
}

TRegistryItem *TfrmCard::GetRegistryItem() const
{
    return GetRegistryItemOfClass(ObjectClass());
}

void TfrmCard::InitForm()
{
    TfrmGenericMDIDlg::InitForm();
    // The object has to exist before either consumer is registered with it, and descendants can
    // rely on Object() once this method has run.
    m_object = CreateObject();
    m_objectConsumer = CreateObjectConsumer();
    m_object->SetSpecialConsumer(m_objectConsumer.get());
    m_modConsumer = std::make_unique<TModificationConsumer>(this);
    m_object->AddConsumer(m_modConsumer.get());
    m_mode = GetObjectId() != 0 ? cmSaved : cmNew;
    // The class's small picture, when it is an icon, marks the window.
    if (TRegistryItem *item = GetRegistryItem())
        if (TStoredImage *image = GetKernelImages().Find(item->ObjectSmallIcon);
            image && image->GetGraphicClass() == TGraphicClass::Icon)
            setWindowIcon(image->GetIcon());
}

void TfrmCard::AfterInitForm()
{
    TfrmGenericMDIDlg::AfterInitForm();
    UpdateCaption();
}

void TfrmCard::AfterConstruction()
{
    TfrmGenericMDIDlg::AfterConstruction();
    const ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, CardCursorDelay);
    // Open raises without an object, so SetObject comes first. The dataset is opened before
    // LoadObject so that the load's notifications reach the bound controls.
    codCardData->SetObject(m_object.get());
    codCardData->Open();
    LoadObject();
    if (GetObjectId() == 0)
        InitNewObject();
    UpdateOKCaption();
    AttachPickers();
    // The name the object is known by is read whole, as a chosen name is.
    if (auto *name = findChild<QLineEdit *>(QStringLiteral("edName")))
        name->setProperty("velmoraChosenText", true);
    // Whoever opened the card may still fill it with defaults before the user sees it.
    QTimer::singleShot(0, this, [this] { m_defaultsSet = true; });
}

void TfrmCard::AttachPickers()
{
    GetDBEditorLookupPickManager().AttachPickers(this, dsCardData, GetRegistryItem(), true, true);
}

void TfrmCard::UpdateCaption()
{
    if (TRegistryItem *item = GetRegistryItem())
        setWindowTitle(item->ObjectName);
}

void TfrmCard::SetMode(int mode)
{
    m_mode = mode;
    UpdateOKCaption();
}

void TfrmCard::UpdateOKCaption()
{
    static const char *const captions[] = {"Добавить", "OK", "Сохранить"};
    // The captions are ordered by TCardMode: 0 adds, 1 is a plain OK, 2 saves. A mode outside this
    // range is clamped, so 5 would show the caption of 2.
    const QString caption = KTr(captions[qBound(0, m_mode, 2)]);
    aOK->setText(caption);
    btnOK->setText(caption);
}

void TfrmCard::LoadObject()
{
    const ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, CardCursorDelay);
    BeforeLoad();
    const TId id = GetObjectId();
    // For a new object nothing is read, but BeforeLoad, AfterLoad and StateChanged still run, and
    // the mode stays cmNew.
    if (id != 0)
        m_object->LoadById(id);
    AfterLoad();
    if (id != 0)
        SetMode(cmSaved);
    StateChanged();
}

void TfrmCard::DoOK()
{
    const ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, CardCursorDelay);
    BeforeSave();
    // A line still in its grid's editor is part of what is saved.
    for (TDBGrid *grid : findChildren<TDBGrid *>())
        grid->PostEditor();
    // This makes the linked controls write their pending text and posts the record, so the
    // required-field check below sees what is on the screen.
    codCardData->CheckBrowseMode();
    try
    {
        for (const QString &name : RequiredFields())
        {
            const TVariant value = m_object->GetAttrValue(name);
            // A reference holding 0 counts as missing, while a Double or Boolean zero passes.
            const bool integer = value.Type() == TVarType::Integer || value.Type() == TVarType::Int64;
            if (value.IsNullOrEmpty() || (integer && value.AsInt64() == 0))
                throw EFieldRequired(ObjectClass()->GetTableName(), m_object.get(), name);
        }
        m_object->Save();
    }
    catch (const EFieldRequired &e)
    {
        // The message comes from the handler; the user lands on the field to fill.
        if (e.Obj == m_object.get())
            FocusControlByFieldNames(this, {e.FieldName}, false, nullptr);
        throw;
    }
    // From here OpenCard with this id finds this card, including one that was opened for a new
    // object.
    SetKey(IdToStr(m_object->Id()));
    RunGuarded(nullptr, [this] { AfterSave(); });
    StateChanged();
}

void TfrmCard::DoCancel()
{
    BeforeCancel();
    codCardData->Cancel();
    RunGuarded(nullptr, [this] { AfterCancel(); });
}

void TfrmCard::QueryCloseHook(bool &canClose)
{
    // Taking the focus from the active editor makes it write its text, as TDBMemo does on focus
    // loss, before the question about saving looks at the card's mode.
    if (pnlOKCancel->isEnabled() && pnlOKCancel->isVisible())
        pnlOKCancel->setFocus(Qt::OtherFocusReason);
    // A refusal to close has to leave by an exception, because canClose becomes true whenever this
    // call returns.
    CheckSaveOnClose();
    canClose = true;
}

void TfrmCard::CopyFrom(TId id)
{
    // The source is a temporary of the same class and is freed on return, so the copy hooks must
    // not keep the pointer. Nothing is saved here.
    std::unique_ptr<TStoredObject> source = CreateObject();
    source->LoadById(id);
    BeforeCopyFrom(source.get());
    m_object->AssignFrom(*source);
    AfterCopyFrom(source.get());
}

void TfrmCard::RequireSaved(bool onlyWhenNew)
{
    // A modified existing card asks only when onlyWhenNew is false; a new one asks in both cases,
    // since its object has no stored record yet.
    const bool ask = m_mode == cmNew || (!onlyWhenNew && m_mode == cmModified);
    if (!ask)
        return;
    if (!AskYesNo(KTr("Для выполнения данной операции необходимо сохранить изменения.\r\n"
                      "\"Да\" - сохранить изменения и продолжить работу.\r\n"
                      "\"Нет\" - отменить операцию."),
                  mikQuestion, true))
        Abort();
    PerformOK();
}

#include "moc_UKCard.cpp"
