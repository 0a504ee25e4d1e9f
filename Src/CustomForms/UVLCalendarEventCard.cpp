/*
 * Shows and edits one calendar event, with an embedded frame for the event's subject. The
 * constructor lays out editors bound to the card's data set; AfterConstruction then applies the
 * registry settings, shows the subject frame and attaches a data link, which calls DataChanged to
 * keep dependent controls and the caption in step. Saving first asks for consent if the changed
 * period or range would drop unfulfilled reminders. Cards that have been constructed are also kept
 * in a shared list of weak pointers, which drops destroyed cards when it is read.
 */
#include "UVLCalendarEventCard.h"

#include "UKApplication.h"
#include "UKBalloonHint.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLCalendarEventNextDateProvider.h"
#include "UVLCalendarSubjectFrame.h"
#include "UVLCardUtils.h"
#include "UVLUserVL.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <climits>

TfrmCalendarEventCard::TfrmCalendarEventCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmCalendarEventCard"));
    btnFinish = new QPushButton(KTr("Завершить..."), pnlButtons);
    btnFinish->setObjectName(QStringLiteral("btnFinish"));
    // Puts the button at the left end of the row that is the second item of the surrounding
    // layout. This depends on how the base card builds that layout; if the item is not a box
    // layout, the button is left outside any row.
    if (auto *row = qobject_cast<QBoxLayout *>(pnlOKCancel->parentWidget()->layout()->itemAt(1)->layout()))
        row->insertWidget(0, btnFinish);
    connect(btnFinish, &QPushButton::clicked, this, Guarded([this] { btnFinishClick(); }));

    const TRegistryItem *item = GetRegistryItemOfClass(TCalendarEvent::StoredClass());
    edStartDate = NewDateEditor(pnlCard, "edStartDate", dsCardData, QStringLiteral("StartDate"));
    lblStartDate = NewLabel(pnlCard, "lblStartDate", KTr("Дата начала:"), edStartDate);
    edEndDate = NewDateEditor(pnlCard, "edEndDate", dsCardData, QStringLiteral("EndDate"));
    lblEndDate = NewLabel(pnlCard, "lblEndDate", KTr("Дата окончания:"), edEndDate);
    edRemindTime = BindFieldEditor(new TDBEditorTime(pnlCard), "edRemindTime", dsCardData, QStringLiteral("RemindTime"));
    lblRemindTime = NewLabel(pnlCard, "lblRemindTime", KTr("Время:"), edRemindTime);
    edUserVL = NewLookupEditor(pnlCard, "edUserVL", dsCardData, QStringLiteral("UserVL"), item);
    lblUserVL = NewLabel(pnlCard, "lblUserVL", KTr("Пользователь:"), edUserVL);
    edPeriodicity = NewStatesEditor(pnlCard, "edPeriodicity", dsCardData, QStringLiteral("Periodicity"));
    lblPeriodicity = NewLabel(pnlCard, "lblPeriodicity", KTr("Периодичность:"), edPeriodicity);
    edPeriodicityDays = NewNumericEditor(pnlCard, "edPeriodicityDays", dsCardData, QStringLiteral("PeriodicityDays"), item);
    lblPeriodicityDays = NewLabel(pnlCard, "lblPeriodicityDays", KTr("Интервал, дней:"), edPeriodicityDays);
    edCalendarLabel = NewLookupEditor(pnlCard, "edCalendarLabel", dsCardData, QStringLiteral("CalendarLabel"), item);
    lblCalendarLabel = NewLabel(pnlCard, "lblCalendarLabel", KTr("Метка:"), edCalendarLabel);
    // A plain line edit, not bound to the data set: its text is computed and set by DataChanged.
    edSubjectType = new QLineEdit(pnlCard);
    edSubjectType->setObjectName(QStringLiteral("edSubjectType"));
    edSubjectType->setReadOnly(true);
    SetControlReadOnlyLook(edSubjectType, true, QColor());
    lblSubjectType = NewLabel(pnlCard, "lblSubjectType", KTr("Тип:"), edSubjectType);
    edNextDate = NewFieldEditor(pnlCard, "edNextDate", dsCardData, QStringLiteral("NextDate"));
    edNextDate->SetReadOnly(true);
    SetControlReadOnlyLook(edNextDate, true, QColor());
    lblNextDate = NewLabel(pnlCard, "lblNextDate", KTr("След. появление:"), edNextDate);

    auto *grid = new QGridLayout();
    grid->addWidget(lblStartDate, 0, 0);
    grid->addWidget(edStartDate, 0, 1);
    grid->addWidget(lblEndDate, 0, 2);
    grid->addWidget(edEndDate, 0, 3);
    grid->addWidget(lblRemindTime, 1, 0);
    grid->addWidget(edRemindTime, 1, 1);
    grid->addWidget(lblUserVL, 1, 2);
    grid->addWidget(edUserVL, 1, 3);
    grid->addWidget(lblPeriodicity, 2, 0);
    grid->addWidget(edPeriodicity, 2, 1);
    grid->addWidget(lblPeriodicityDays, 2, 2);
    grid->addWidget(edPeriodicityDays, 2, 3);
    grid->addWidget(lblCalendarLabel, 3, 0);
    grid->addWidget(edCalendarLabel, 3, 1);
    grid->addWidget(lblSubjectType, 3, 2);
    grid->addWidget(edSubjectType, 3, 3);
    grid->addWidget(lblNextDate, 4, 0);
    grid->addWidget(edNextDate, 4, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    CardLayout()->addLayout(grid);
    pnlSubject = new QFrame(pnlCard);
    pnlSubject->setObjectName(QStringLiteral("pnlSubject"));
    // Starts collapsed, so the panel takes no height before ShowFrame hands it over for the
    // subject frame.
    pnlSubject->setFixedHeight(0);
    CardLayout()->addWidget(pnlSubject);
    edRemarks = NewMemoEditor(pnlCard, "edRemarks", dsCardData, QStringLiteral("Remarks"));
    lblRemarks = NewLabel(pnlCard, "lblRemarks", KTr("Примечание:"), edRemarks);
    CardLayout()->addWidget(lblRemarks);
    CardLayout()->addWidget(edRemarks, 1);
    // The subject type and the next date are read-only and are left out of the tab order.
    SetTabChain({edStartDate, edEndDate, edRemindTime, edUserVL, edPeriodicity, edPeriodicityDays, edCalendarLabel,
                 edRemarks});

    bhFinish = new TBalloonHint(this);
    bhFinish->setObjectName(QStringLiteral("bhFinish"));
    bhFinish->DefaultHeader = KTr("Завершение действия события");
    bhFinish->SetCloseButton(true);
    resize(560, 330);
}

TfrmCalendarEventCard::~TfrmCalendarEventCard()
{
    // The link goes first, because its callback captures this card and would otherwise still be
    // connected while the subject frame is being deleted.
    m_dataLink.reset();
    delete m_subjectFrame;
    // Cleared because the callback set up in resizeEvent reads this pointer.
    m_subjectFrame = nullptr;
}

void TfrmCalendarEventCard::AfterConstruction()
{
    InitDateEdit(edStartDate);
    InitDateEdit(edEndDate);
    TfrmCard::AfterConstruction();
    TRegistryItem *item = GetRegistryItem();
    ApplyRegistryToDataSetFields(codCardData, item);
    ApplyRegistryToEditors(this, dsCardData, item);
    InitFixedStatesByItem(edPeriodicity, item);
    ShowFrame();
    m_dataLink = std::make_unique<TEventDataLink>();
    // The callback is set before the data source is connected, so no notification finds it empty.
    m_dataLink->OnRecordChanged = [this](TField *) { RunGuarded(nullptr, [this] { DataChanged(); }); };
    m_dataLink->SetDataSource(dsCardData);
    // Sets the initial state of the dependent controls directly, without relying on a notification
    // from the new link.
    DataChanged();
    // Done last, so that the list receives a card whose setup has been completed.
    GetActiveCalendarEventCards().Add(this);
}

void TfrmCalendarEventCard::AfterLoad()
{
    TfrmCard::AfterLoad();
    // The provider is built from the event's id and storage, hence after the inherited load.
    GetEvent()->SetNextDateProvider(std::make_shared<TCalendarEventNextDateProvider>(
        std::make_shared<TCalendarEventCardConditionGenerator>(GetEvent()->Id()), GetEvent()->Storage()));
}

void TfrmCalendarEventCard::InitNewObject()
{
    TfrmCard::InitNewObject();
    TCalendarEvent *e = GetEvent();
    e->SetAttrValue(QStringLiteral("StartDate"), Date());
    // Parameter 0 is the subject type given to OpenEventCard. A card opened without parameters
    // leaves the attribute as it is.
    if (!Params().isEmpty())
        e->SetAttrValue(QStringLiteral("SubjectType"), Params().at(0).AsString());
    // A user id of 0 counts as no user, and the field is then not filled.
    if (const TId user = CurrentUserId())
        e->SetAttrValue(QStringLiteral("UserVL"), user);
    e->SetAttrValue(QStringLiteral("Periodicity"), qint32(ptOnce));
}

void TfrmCalendarEventCard::AfterCopyFrom(TStoredObject *source)
{
    TfrmCard::AfterCopyFrom(source);
    auto *from = dynamic_cast<TCalendarEvent *>(source);
    TCalendarEventSubject *subject = GetEvent()->GetSubject();
    // Subject details are copied only if both events have a subject. A source of another class
    // gives a null cast and is treated like one without a subject.
    if (TCalendarEventSubject *fromSubject = from ? from->GetSubject() : nullptr; subject && fromSubject)
        subject->AssignFrom(*fromSubject);
    // Shown again because the copy may have brought a different subject.
    ShowFrame();
}

bool TfrmCalendarEventCard::SubjectFixed() const
{
    // Parameter 1 is optional: without it the subject is not fixed.
    return Params().size() > 1 && Params().at(1).AsBoolean();
}

QList<int> TfrmCalendarEventCard::FrameColumns()
{
    // The subject lines up with the periodicity row.
    pnlCard->layout()->activate();
    // Gives a widget's left or right edge relative to the subject panel. With the panel at x 12
    // and an editor 100 wide at x 20 in the same parent, the left edge is 8 and the right edge
    // 108.
    const auto x = [this](QWidget *w, bool right) {
        return w->mapTo(pnlSubject->parentWidget(), QPoint(right ? w->width() : 0, 0)).x() - pnlSubject->x();
    };
    // Two triples, one for each label and editor pair: label left, editor left, editor right. The
    // order has to match what the frame's arrangement expects.
    return {x(lblPeriodicity, false), x(edPeriodicity, false), x(edPeriodicity, true),
            x(lblPeriodicityDays, false), x(edPeriodicityDays, false), x(edPeriodicityDays, true)};
}

void TfrmCalendarEventCard::ShowFrame()
{
    ShowSubjectFrameInCard(this, pnlSubject, GetEvent()->GetSubject(), nullptr, FrameColumnIndex, FrameColumns(),
                           SubjectFixed(), GetEvent()->IsNew(), m_subjectFrame);
}

void TfrmCalendarEventCard::resizeEvent(QResizeEvent *event)
{
    TfrmCard::resizeEvent(event);
    // Once the layouts have placed the periodicity row anew.
    RearrangeSubjectFrameLater(
        this, pnlSubject, [this] { return m_subjectFrame; },
        [this](TfrCalendarSubject *frame) {
            // The columns are measured inside the callback, not when the resize arrives, so they
            // follow the row's new place. The frame likewise comes from the member as it is at
            // that time.
            frame->Arrange(GetEvent()->IsNew(), SubjectFixed(), FrameColumnIndex, FrameColumns());
        });
}

QString TfrmCalendarEventCard::SubjectTypeText() const
{
    return SubjectTypeTextOf(GetEvent());
}

void TfrmCalendarEventCard::DataChanged()
{
    // The null test keeps an event with no periodicity from counting as custom, whatever
    // Periodicity() answers for it. The day interval can be edited, and its label is bold, only
    // for a custom period.
    const bool custom = GetEvent()->Periodicity() == ptCustom
                        && !GetEvent()->GetAttrValue(QStringLiteral("Periodicity")).IsNull();
    edPeriodicityDays->setEnabled(custom);
    QFont font = lblPeriodicityDays->font();
    font.setBold(custom);
    lblPeriodicityDays->setFont(font);
    edSubjectType->setText(SubjectTypeText());
    UpdateCaption();
}

void TfrmCalendarEventCard::UpdateCaption()
{
    TfrmCard::UpdateCaption();
    // Without an object there is no event to take the subject type from, so the inherited caption
    // stands.
    if (!Object())
        return;
    AppendSubjectTypeToCaption(this, SubjectTypeText());
}

void TfrmCalendarEventCard::BeforeSave()
{
    TfrmCard::BeforeSave();
    // Comes before the event is examined, because the questions below are decided from the event
    // and not from the editors.
    codCardData->CheckBrowseMode();
    const TCalendarEvent *e = GetEvent();
    QString question;
    // At most one question is asked. If the period has changed and the range has been narrowed as
    // well, only the first appears, since it already covers all unfulfilled reminders.
    if (e->IsPeriodChanged())
        question = KTr("В связи с изменением периодичности события все невыполненные напоминания будут удалены. "
                       "Продолжить?");
    else if (e->IsRangeNarrowed())
        question = KTr("Все невыполненные напоминания, не попадающие в новый диапазон действия события будут удалены. "
                       "Продолжить?");
    // Declining ends in Abort(), so that the save does not go on.
    if (!question.isEmpty() && !AskYesNo(question))
        Abort();
}

void TfrmCalendarEventCard::btnFinishClick()
{
    codCardData->CheckBrowseMode();
    const TVariant end = GetEvent()->GetAttrValue(QStringLiteral("EndDate"));
    // The dialog starts from the event's end date, or from today if there is none.
    const TVariant chosen = TfrmSelectDateDlg::Execute(SelectDateDlgClass, end.IsNullOrEmpty() ? TVariant(Date()) : end,
                                                       false, KTr("Завершение события"), QString());
    // Only the attribute changes here; the event is not saved, so the questions in BeforeSave are
    // still to come.
    GetEvent()->SetAttrValue(QStringLiteral("EndDate"), chosen);
    bhFinish->ActivateHint(edEndDate,
                           Format(KTr("Действие события будет завершено %s"), {DateToStr(chosen.AsDateTime())}),
                           INT_MAX);
}

void TActiveCalendarEventCards::Add(TfrmCalendarEventCard *card)
{
    m_cards.append(card);
}

void TActiveCalendarEventCards::Prune() const
{
    // A QPointer turns null when its card is destroyed, which is why cards need not remove
    // themselves from the list.
    m_cards.removeIf([](const QPointer<TfrmCalendarEventCard> &p) { return p.isNull(); });
}

int TActiveCalendarEventCards::Count() const
{
    Prune();
    return int(m_cards.size());
}

TfrmCalendarEventCard *TActiveCalendarEventCards::Items(int index) const
{
    // Prunes again, so an index counts living cards only. Of three cards with the second
    // destroyed, Count() gives 2 and Items(1) the former third. The index must lie below the
    // current count, and it may shift when a card closes between the two calls.
    Prune();
    return m_cards.at(index);
}

TActiveCalendarEventCards &GetActiveCalendarEventCards()
{
    // Created on the first call and shared by all callers until the program ends.
    static TActiveCalendarEventCards cards;
    return cards;
}

TfrmCalendarEventCard *OpenEventCard(TFormManager &manager, const QString &subjectType, bool subjectFixed)
{
    TfrmCard *card = nullptr;
    // The subject type and the fixed flag go in the order in which InitNewObject and SubjectFixed
    // read them.
    TfrmCard::OpenCard(manager, QStringLiteral("CalendarEventCard"), 0, nullptr, &card,
                       {TVariant(subjectType), TVariant(subjectFixed)}, true);
    // Null if no card was returned or it is of another class, so callers have to allow for that.
    return qobject_cast<TfrmCalendarEventCard *>(card);
}

TfrmCalendarEventCard *OpenEventCard(const QString &subjectType, bool subjectFixed)
{
    return OpenEventCard(GetFormManager(), subjectType, subjectFixed);
}

namespace {
// Runs during static initialization, so the card can be opened by its Id without other setup.
// OpenEventCard uses the same string.
const bool UVLCalendarEventCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("CalendarEventCard");
    info.FormClass = FormClassOf<TfrmCalendarEventCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLCalendarEventCard.cpp"
