/*
 * Shows one reminder of a calendar event, lets the user snooze it, and opens or executes the
 * event's subject. The card manager at the end turns a calendar object into either a reminder id
 * or an event id with a date, and the card reads these back in AfterLoad and InitNewObject.
 * AfterLoad fills m_event, which the new reminder, the subject frame and the caption all read, so
 * it has to come before them. The subject frame is created late, in AfterConstruction, and is laid
 * out again after each resize.
 */
#include "UVLCalendarRemindCard.h"

#include "UKApplication.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLCalendarSubjectFrame.h"
#include "UVLCardUtils.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

TfrmCalendarRemindCard::TfrmCalendarRemindCard(const TFormContext &context, QWidget *parent)
    : TfrmRemindBaseCard(context, parent)
{
    setObjectName(QStringLiteral("frmCalendarRemindCard"));
    btnEvent = new QPushButton(KTr("Событие..."), pnlButtons);
    btnEvent->setObjectName(QStringLiteral("btnEvent"));
    // The second item of this layout is taken to be the button row, and index 0 puts the event
    // button ahead of what the row already holds. If that item is no box layout, the button joins
    // no layout.
    if (auto *row = qobject_cast<QBoxLayout *>(pnlOKCancel->parentWidget()->layout()->itemAt(1)->layout()))
        row->insertWidget(0, btnEvent);
    connect(btnEvent, &QPushButton::clicked, this, Guarded([this] { btnEventClick(); }));

    // The date and time editors work on DelayedDate and DelayedTime, the same two attributes that
    // Delay writes.
    edDate->SetDataField(QStringLiteral("DelayedDate"));
    edTime = BindFieldEditor(new TDBEditorTime(tsMain), "edTime", dsRemindObject, QStringLiteral("DelayedTime"));
    lblTime = NewLabel(tsMain, "lblTime", KTr("Время:"), edTime);
    btnDelay = new QToolButton(tsMain);
    btnDelay->setObjectName(QStringLiteral("btnDelay"));
    btnDelay->setText(KTr("Отложить"));
    btnDelay->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnDelay->setPopupMode(QToolButton::InstantPopup);
    pmDelay = new QMenu(btnDelay);
    pmDelay->setObjectName(QStringLiteral("pmDelay"));
    struct TDelay
    {
        const char *Name;
        const char *Caption;
        double Minutes;
    };
    for (const TDelay &d : {TDelay{"miDelay5Minutes", "На 5 минут", 5}, TDelay{"miDelay10Minutes", "На 10 минут", 10},
                            TDelay{"miDelay15Minutes", "На 15 минут", 15}, TDelay{"miDelay30Minutes", "На 30 минут", 30},
                            TDelay{"miDelay1Hour", "На 1 час", 60}, TDelay{"miDelay4Hours", "На 4 часа", 240},
                            TDelay{"miDelay1Day", "На 1 день", 1440}}) {
        QAction *item = pmDelay->addAction(KTr(d.Caption));
        item->setObjectName(QLatin1String(d.Name));
        // Delay takes days: 15 minutes become 15 / 1440 = 0.0104, 4 hours 240 / 1440 = 0.1667 and
        // 1 day exactly 1. The lambda copies the value, as the loop variable is gone when the item
        // is triggered.
        const double days = d.Minutes / 1440.0;
        connect(item, &QAction::triggered, this, Guarded([this, days] { Delay(days); }));
    }
    btnDelay->setMenu(pmDelay);
    MainGrid()->addWidget(lblTime, 2, 2);
    MainGrid()->addWidget(edTime, 2, 3);
    MainGrid()->addWidget(btnDelay, 2, 4);
    pnlSubject = new QFrame(tsMain);
    pnlSubject->setObjectName(QStringLiteral("pnlSubject"));
    // The panel starts with no height, since it holds no subject frame yet.
    pnlSubject->setFixedHeight(0);
    MainGrid()->addWidget(pnlSubject, 1, 0, 1, 5);
}

// Members, m_event among them, are destroyed right after this body, but child widgets only later,
// in the QWidget destructor. A frame left to its parent would therefore outlive the event it
// shows.
TfrmCalendarRemindCard::~TfrmCalendarRemindCard()
{
    // The frame shows the event's subject: it goes first.
    delete m_subjectFrame;
    m_subjectFrame = nullptr;
}

void TfrmCalendarRemindCard::AfterLoad()
{
    // With a key the reminder is loaded already and names its event.
    const TId event = GetObjectId() != 0 ? GetRemind()->CalendarEvent() : GetParam(0).AsInt64();
    // Loaded ahead of the inherited step, so that whatever that step calls already finds the event
    // filled.
    m_event->LoadById(event);
    TfrmRemindBaseCard::AfterLoad();
}

void TfrmCalendarRemindCard::InitNewObject()
{
    TfrmRemindBaseCard::InitNewObject();
    // Parameter 1 is the occurrence's date as GetCardParams passed it, without a time of day.
    // m_event must be loaded by now, as the new reminder takes its values from it.
    GetRemind()->InitFromEvent(*m_event, GetParam(1).AsDateTime());
}

void TfrmCalendarRemindCard::AfterConstruction()
{
    TfrmRemindBaseCard::AfterConstruction();
    // An occurrence as it stands needs no saving: OK just closes it.
    if (GetObjectId() == 0)
        SetMode(cmSaved);
    ShowFrame();
    UpdateCaption();
}

// Answers three x positions measured from the left edge of pnlSubject: the label's left, the
// lookup's left and the lookup's right. With the panel at 10, the label at 20 and a lookup at 120
// that is 200 wide, the result is 10, 110, 310. The layouts are activated first because positions
// on a tab with a pending layout would still be the old ones.
QList<int> TfrmCalendarRemindCard::FrameColumns()
{
    // The subject lines up with the label lookup of the other tab.
    layout()->activate();
    tsMain->layout()->activate();
    tsAdditional->layout()->activate();
    const int origin = pnlSubject->mapTo(this, QPoint()).x();
    const auto x = [this, origin](QWidget *w, bool right) {
        return w->mapTo(this, QPoint(right ? w->width() : 0, 0)).x() - origin;
    };
    return {x(lblCalendarLabel, false), x(edCalendarLabel, false), x(edCalendarLabel, true)};
}

void TfrmCalendarRemindCard::ShowFrame()
{
    // The column index and positions must match those given to Arrange in resizeEvent, or the
    // frame would jump on the first resize.
    ShowSubjectFrameInCard(this, pnlSubject, m_event->GetSubject(), GetRemind(), FrameColumnIndex, FrameColumns(),
                           false, false, m_subjectFrame);
}

void TfrmCalendarRemindCard::resizeEvent(QResizeEvent *event)
{
    TfrmRemindBaseCard::resizeEvent(event);
    // Once the layouts have placed the label lookup anew.
    RearrangeSubjectFrameLater(
        this, pnlSubject, [this] { return m_subjectFrame; },
        [this](TfrCalendarSubject *frame) { frame->Arrange(false, false, FrameColumnIndex, FrameColumns()); });
}

void TfrmCalendarRemindCard::UpdateCaption()
{
    TfrmRemindBaseCard::UpdateCaption();
    // Without an object there is no subject type to append, and the inherited caption stays as it
    // is.
    if (!Object())
        return;
    AppendSubjectTypeToCaption(this, GetSubjectTypeText());
}

QString TfrmCalendarRemindCard::GetDeletedAttrName() const
{
    return QStringLiteral("Deleted");
}

QString TfrmCalendarRemindCard::GetDeleteQuestion(bool deleting) const
{
    return deleting ? KTr("Вы действительно хотите удалить напоминание? Это не приведет к удалению события.")
                    : KTr("Восстановить напоминание?");
}

QString TfrmCalendarRemindCard::GetSubjectTypeText() const
{
    return SubjectTypeTextOf(m_event.get());
}

bool TfrmCalendarRemindCard::IsExecuted(TCoatedObject *object) const
{
    return object->GetAttrValue(QStringLiteral("Executed")).AsBoolean();
}

void TfrmCalendarRemindCard::SetExecuted(TCoatedObject *object, bool value)
{
    object->SetAttrValue(QStringLiteral("Executed"), value);
}

void TfrmCalendarRemindCard::Execute()
{
    // An unstored occurrence was put into the saved state by AfterConstruction although its
    // reminder is still new, so it is stored here before the subject is executed.
    if (GetRemind()->IsNew())
        GetRemind()->Save();
    if (m_subjectFrame)
        m_subjectFrame->Execute();
}

void TfrmCalendarRemindCard::Delay(double interval)
{
    // Settles an edit still open in the dataset, because the due moment is read from the object
    // and the new one written to it directly, past the dataset.
    codRemindObject->CheckBrowseMode();
    const TDateTime now = Now();
    // Counting starts at the later moment. At 10:30, 15 minutes more give 10:45 today for a
    // reminder overdue since yesterday, while one due at 12:00 moves to 12:15.
    const double from = qMax(GetRemind()->DueMoment().Value, now.Value);
    // Whole milliseconds, so that 10:30 plus 15 minutes reads 10:45, not 10:44:59.999.
    const TDateTime due(std::round((from + interval) * 86400000.0) / 86400000.0);
    // Date and time are stored apart and must change together: 23:50 plus 30 minutes gives the
    // next day and 00:20.
    GetRemind()->SetAttrValue(QStringLiteral("DelayedDate"), DateOf(due));
    GetRemind()->SetAttrValue(QStringLiteral("DelayedTime"), TimeOf(due));
}

void TfrmCalendarRemindCard::btnEventClick()
{
    TfrmCard::OpenCard(Manager() ? *Manager() : GetFormManager(), QStringLiteral("CalendarEventCard"),
                       GetRemind()->CalendarEvent(), nullptr);
}

TRemindCardParams TCalendarRemindCardManager::GetCardParams(TCalendarObject *object)
{
    auto *remind = dynamic_cast<TRemindCalendarObject *>(object);
    KernelAssert(remind, QStringLiteral("The reminder card shows reminder calendar objects only"));
    TRemindCardParams params;
    params.FormId = QStringLiteral("CalendarRemindCard");
    params.ObjectId = remind->RemindId;
    // A RemindId of 0 marks an occurrence with no stored reminder. The order of the two values is
    // fixed: AfterLoad reads the event id at 0, InitNewObject the date at 1.
    if (remind->RemindId == 0)
        params.Params = {TVariant(remind->EventId), TVariant(DateOf(remind->DateTime))};
    return params;
}

namespace {
const bool UVLCalendarRemindCardRegistered = [] {
    TRegInfo info;
    // Must equal the FormId set in GetCardParams. The second registration below ties reminder
    // calendar objects to the manager that supplies these parameters.
    info.Id = QStringLiteral("CalendarRemindCard");
    info.FormClass = FormClassOf<TfrmCalendarRemindCard>();
    info.Register();
    GetCalendarObjectCardManagerRegistry().RegisterManager(
        TRemindCalendarObject::StaticClass(), std::make_shared<TCalendarRemindCardManager>(GetFormManager()));
    return true;
}();
} // namespace

#include "moc_UVLCalendarRemindCard.cpp"
