/*
 * Implements the common reminder card and the manager that keeps track of open cards. AfterLoad
 * asks the descendant for the shown object and puts it into codRemindObject, the editors work on
 * it through dsRemindObject, and a data link calls RemindObjectChanged to keep the delete button
 * and the executed box in step. AfterConstruction and AttachPickers use the object AfterLoad has
 * stored. The manager maps keys to forms and forms to keys, and both maps must change together.
 */
#include "UVLRemindBaseCard.h"

#include "UDBEditor.h"
#include "UKApplication.h"
#include "UKDBEditorLookupPick.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKRegistryBinding.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCardUtils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Gives null for a null object as well as for one that is not a stored record, because
// dynamic_cast yields null in both cases.
TRegistryItem *UVLRemindBaseCardItemOf(const TCoatedObject *object)
{
    const auto *stored = dynamic_cast<const TStoredRecord *>(object);
    return stored ? GetRegistryItemOfClass(stored->GetStoredClass()) : nullptr;
}
} // namespace

TfrmRemindBaseCard::TfrmRemindBaseCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmRemindBaseCard"));
    codRemindObject = new TCoatedObjDataSet(this);
    codRemindObject->setObjectName(QStringLiteral("codRemindObject"));
    dsRemindObject = new TDataSource(this);
    dsRemindObject->setObjectName(QStringLiteral("dsRemindObject"));
    dsRemindObject->SetDataSet(codRemindObject);

    pnlActions = new QFrame(pnlCard);
    pnlActions->setObjectName(QStringLiteral("pnlActions"));
    auto *actions = new QHBoxLayout(pnlActions);
    actions->setContentsMargins(0, 0, 0, 0);
    btnDelete = new QPushButton(KTr("Удалить"), pnlActions);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnExecute = new QPushButton(KTr("Выполнить..."), pnlActions);
    btnExecute->setObjectName(QStringLiteral("btnExecute"));
    actions->addWidget(btnDelete);
    actions->addWidget(btnExecute);
    actions->addStretch(1);
    CardLayout()->addWidget(pnlActions);
    connect(btnDelete, &QPushButton::clicked, this, Guarded([this] { btnDeleteClick(); }));
    connect(btnExecute, &QPushButton::clicked, this, Guarded([this] { btnExecuteClick(); }));

    pcMain = new QTabWidget(pnlCard);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    CardLayout()->addWidget(pcMain, 1);

    tsMain = new QWidget();
    tsMain->setObjectName(QStringLiteral("tsMain"));
    pcMain->addTab(tsMain, KTr("Главная"));
    m_mainLayout = new QVBoxLayout(tsMain);
    m_mainGrid = new QGridLayout();
    m_mainLayout->addLayout(m_mainGrid);
    edSubjectType = new QLineEdit(tsMain);
    edSubjectType->setObjectName(QStringLiteral("edSubjectType"));
    edSubjectType->setReadOnly(true);
    SetControlReadOnlyLook(edSubjectType, true, QColor());
    lblSubjectType = NewLabel(tsMain, "lblSubjectType", KTr("Тип:"), edSubjectType);
    edDate = NewDateEditor(tsMain, "edDate", dsRemindObject, QString());
    lblDate = NewLabel(tsMain, "lblDate", KTr("Дата:"), edDate);
    m_mainGrid->addWidget(lblSubjectType, 0, 0);
    m_mainGrid->addWidget(edSubjectType, 0, 1, 1, 4);
    m_mainGrid->addWidget(lblDate, 2, 0);
    m_mainGrid->addWidget(edDate, 2, 1);
    m_mainGrid->setColumnStretch(1, 1);
    m_mainGrid->setColumnStretch(3, 1);
    cbExecuted = new QCheckBox(KTr("Выполнено"), tsMain);
    cbExecuted->setObjectName(QStringLiteral("cbExecuted"));
    m_mainLayout->addWidget(cbExecuted);
    m_mainLayout->addStretch(1);
    connect(cbExecuted, &QCheckBox::clicked, this, Guarded([this] { cbExecutedClick(); }));

    tsAdditional = new QWidget();
    tsAdditional->setObjectName(QStringLiteral("tsAdditional"));
    pcMain->addTab(tsAdditional, KTr("Дополнительно"));
    m_additionalGrid = new QGridLayout(tsAdditional);
    edCalendarLabel = NewLookupEditor(tsAdditional, "edCalendarLabel", dsRemindObject, QStringLiteral("CalendarLabel"),
                                      nullptr);
    lblCalendarLabel = NewLabel(tsAdditional, "lblCalendarLabel", KTr("Метка:"), edCalendarLabel);
    edUserVL = NewLookupEditor(tsAdditional, "edUserVL", dsRemindObject, QStringLiteral("UserVL"), nullptr);
    lblUserVL = NewLabel(tsAdditional, "lblUserVL", KTr("Пользователь:"), edUserVL);
    edRemarks = NewMemoEditor(tsAdditional, "edRemarks", dsRemindObject, QStringLiteral("Remarks"));
    lblRemarks = NewLabel(tsAdditional, "lblRemarks", KTr("Примечание:"), edRemarks);
    m_additionalGrid->addWidget(lblCalendarLabel, 0, 0);
    m_additionalGrid->addWidget(edCalendarLabel, 0, 1);
    m_additionalGrid->addWidget(lblUserVL, 1, 0);
    m_additionalGrid->addWidget(edUserVL, 1, 1);
    m_additionalGrid->addWidget(lblRemarks, 2, 0, Qt::AlignTop);
    m_additionalGrid->addWidget(edRemarks, 2, 1);
    m_additionalGrid->setRowStretch(2, 1);
    m_additionalGrid->setColumnStretch(1, 1);
    // The editors of both tabs start at one left edge.
    int labels = 0;
    // The widest label sets the first column of both grids: hints of 40, 60 and 95 pixels give 95
    // on each tab.
    for (QLabel *label : {lblSubjectType, lblDate, lblCalendarLabel, lblUserVL, lblRemarks})
        labels = qMax(labels, label->sizeHint().width());
    m_mainGrid->setColumnMinimumWidth(0, labels);
    m_additionalGrid->setColumnMinimumWidth(0, labels);
    resize(520, 300);
}

// The link has to go before Close: the descendant's part is already destroyed here, and
// RemindObjectChanged calls virtuals that are pure in this class, so a late notification must not
// reach it.
TfrmRemindBaseCard::~TfrmRemindBaseCard()
{
    // Before the card's object, which holds the shown one, goes.
    m_dataLink.reset();
    codRemindObject->Close();
}

void TfrmRemindBaseCard::AfterLoad()
{
    TfrmCard::AfterLoad();
    TCoatedObject *shown = GetRemindObject();
    // A reload that yields the same object leaves the dataset open and untouched; only a different
    // pointer makes it close and reopen.
    if (shown == m_remindObject)
        return;
    // Borrowed: the object belongs to the card's data, not to this pointer.
    m_remindObject = shown;
    codRemindObject->Close();
    codRemindObject->SetObject(shown);
    codRemindObject->Open();
}

void TfrmRemindBaseCard::AttachPickers()
{
    TfrmCard::AttachPickers();
    GetDBEditorLookupPickManager().AttachPickers(this, dsRemindObject, UVLRemindBaseCardItemOf(m_remindObject), true,
                                                 true);
}

void TfrmRemindBaseCard::AfterConstruction()
{
    InitDateEdit(edDate);
    TfrmCard::AfterConstruction();
    edSubjectType->setText(GetSubjectTypeText());
    // With no shown object, or one that is not a stored record, the item is null.
    TRegistryItem *item = UVLRemindBaseCardItemOf(m_remindObject);
    ApplyRegistryToDataSetFields(codRemindObject, item);
    ApplyRegistryToEditors(this, dsRemindObject, item);
    // The handlers are set before the source is attached, so no notification from it finds them
    // empty. The direct call at the end sets the first state without depending on one.
    m_dataLink = std::make_unique<TEventDataLink>();
    m_dataLink->OnRecordChanged = [this](TField *) { RunGuarded(nullptr, [this] { RemindObjectChanged(); }); };
    m_dataLink->OnDataSetChanged = [this] { RunGuarded(nullptr, [this] { RemindObjectChanged(); }); };
    m_dataLink->SetDataSource(dsRemindObject);
    RemindObjectChanged();
}

// Brings the button and the box in line with the object. The button offers the opposite of the
// current state: a deleted object gets the restore caption. It does nothing while no object is
// shown.
void TfrmRemindBaseCard::RemindObjectChanged()
{
    if (!m_remindObject)
        return;
    const bool deleted = m_remindObject->GetAttrValue(GetDeletedAttrName()).AsBoolean();
    btnDelete->setText(deleted ? KTr("Восстановить") : KTr("Удалить"));
    // Marks the change as made by code, so that cbExecutedClick does not write the value back into
    // the object.
    m_settingExecuted = true;
    cbExecuted->setChecked(IsExecuted(m_remindObject));
    m_settingExecuted = false;
}

// Passes the user's click on to the descendant's SetExecuted at once; saving is left to the card.
void TfrmRemindBaseCard::cbExecutedClick()
{
    if (!m_settingExecuted && m_remindObject)
        SetExecuted(m_remindObject, cbExecuted->isChecked());
}

void TfrmRemindBaseCard::btnDeleteClick()
{
    const QString attr = GetDeletedAttrName();
    const bool deleted = m_remindObject->GetAttrValue(attr).AsBoolean();
    // The question is told the state to come: for an object not yet deleted the argument is true,
    // meaning removal. Any answer but yes leaves the object unchanged.
    if (!AskYesNo(GetDeleteQuestion(!deleted), mikQuestion, true))
        return;
    m_remindObject->SetAttrValue(attr, !deleted);
    // Goes the same way as the OK action, so the flipped attribute is handled together with the
    // card's other edits.
    aOK->trigger();
}

// The queued call has the card as its context, so Qt drops it if the card is destroyed before the
// event loop gets to it.
void TfrmRemindBaseCard::btnExecuteClick()
{
    // So that the click is over before boxes and closing.
    QMetaObject::invokeMethod(
        this, [this] { RunGuarded(nullptr, [this] { ExecuteQueued(); }); }, Qt::QueuedConnection);
}

// The order matters: an executed reminder is refused first, then the card is saved, closed, and
// only then does the action start. An exception in an earlier step keeps the later ones from
// running. Execute is still a call on this card, so closing must not delete it on the spot.
void TfrmRemindBaseCard::ExecuteQueued()
{
    if (cbExecuted->isChecked())
        RaiseGUIError(KTr("Действия по данному напоминанию уже выполнены"));
    RequireSaved(false);
    CloseDialog(false);
    Execute();
}

// ---------------------------------------------------------------------------

TRemindBaseCardManager::TRemindBaseCardManager(TFormManager &manager)
    : m_manager(manager)
{
}

TRemindBaseCardManager::~TRemindBaseCardManager() = default;

// For form id "Pay" and object id 15 the key is the packed parameters followed by "Pay15"; with id
// 0 it ends in "Pay". ForceNew is not part of the key, so it does not tell two cards apart.
QByteArray TRemindBaseCardManager::CardKey(const TRemindCardParams &params)
{
    QStringList texts;
    for (const TVariant &value : params.Params)
        texts << value.AsString();
    return PackStrings(texts) + params.FormId.toUtf8()
           + (params.ObjectId != 0 ? QByteArray::number(params.ObjectId) : QByteArray());
}

// value() returns null for an unknown key and does not insert it.
TfrmUnique *TRemindBaseCardManager::FindCard(const QByteArray &key) const
{
    return m_forms.value(key);
}

// Looks for an open card by key first and goes to the form manager only when there is none. A card
// found this way is just brought forward; ForceNew plays no part then.
void TRemindBaseCardManager::ShowCard(TCalendarObject *object)
{
    const TRemindCardParams params = GetCardParams(object);
    const QByteArray key = CardKey(params);
    if (TfrmUnique *open = FindCard(key)) {
        BringFormToFront(open);
        return;
    }
    // Stays null if OpenCard hands back no card, and then nothing is recorded.
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(m_manager, params.FormId, params.ObjectId, nullptr, &card, params.Params, params.ForceNew);
    if (!card)
        return;
    // Converted while the card is whole: in the destroyed handler only the QObject part is left,
    // and the pointer serves there purely as a lookup key.
    TfrmUnique *form = card;
    // A card the form manager already had open (by its id) may be known under another key.
    const bool known = m_keys.contains(form);
    // If the form was listed under key A and is now asked for as B, the A entry goes and B takes
    // its place, so one form never stays under two keys.
    m_forms.remove(m_keys.value(form));
    m_forms.insert(key, form);
    m_keys.insert(form, key);
    // Connected once per form, or a reused card would collect handlers. The handler takes the key
    // held at the time of destruction, not the one from opening. With m_watcher as context the
    // connection ends with the manager, so a card that outlives it does not touch the destroyed
    // maps.
    if (!known)
        QObject::connect(card, &QObject::destroyed, &m_watcher, [this, form] { m_forms.remove(m_keys.take(form)); });
}

#include "moc_UVLRemindBaseCard.cpp"
