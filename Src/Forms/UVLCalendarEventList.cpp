/*
 * Lists calendar events with filters for user, subject type and validity, and offers new events
 * through a menu instead of a card. GetEventCondition is the one source of the filter's SQL and
 * values: the list query uses it without a prefix, and the next-date provider uses it with a
 * prefix through the condition generator. After each load the events share one such provider. The
 * registration function at the end takes an id and a form class, so that derived lists can reuse
 * the card and columns.
 */
#include "UVLCalendarEventList.h"

#include "UDBEditorFixedStates.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKApplication.h"
#include "UKCoatedObjectRegistry.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarEventMenuCreator.h"
#include "UVLDM.h"
#include "UVLOperationList.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

// Text and values are built side by side, so a placeholder is added together with its value. The
// prefix goes before the column names but not before the parameter names, which stay the same in
// whichever query the condition is used.
void TCalendarEventListFilter::GetEventCondition(const QString &prefix, QString &text,
                                                 TCalendarConditionParams &params) const
{
    // The values come back from stored settings: they are bound, never spliced.
    if (!SubjectType.isEmpty()) {
        text = AndConditions(text, prefix + QStringLiteral("SubjectType = :EventListSubjectType"));
        params.append({QStringLiteral("EventListSubjectType"), SubjectType});
    }
    if (UserVL != 0) {
        // This condition accepts events that name no user as well as those of the chosen one.
        text = AndConditions(text, Format(u"%0:sUserVL IS NULL OR %0:sUserVL = :EventListUserVL", {prefix}));
        params.append({QStringLiteral("EventListUserVL"), UserVL});
    }
    if (ValidOnly)
        text = AndConditions(text, TCalendarEvent::GetValidCondition(prefix));
}

// The values are gathered here but dropped; SetParams repeats the same call and drops the text
// instead. Names and values agree as long as the filter does not change between the two.
void TCalendarEventListFilter::GetCondition(QString &condition) const
{
    TListFilter::GetCondition(condition);
    QString own;
    TCalendarConditionParams params;
    GetEventCondition(QString(), own, params);
    condition = AndConditions(condition, own);
}

void TCalendarEventListFilter::SetParams(IQuery &query) const
{
    TListFilter::SetParams(query);
    QString own;
    TCalendarConditionParams params;
    GetEventCondition(QString(), own, params);
    BindCalendarConditionParams(query, params);
}

void TCalendarEventListConditionGenerator::GetCondition(const QString &prefix, QString &text,
                                                        TCalendarConditionParams &params)
{
    // The filter is held by plain pointer, not copied or owned, so it must outlive the generator,
    // and its settings are read at the moment of the call.
    m_filter->GetEventCondition(prefix, text, params);
}

TfrmCalendarEventList::TfrmCalendarEventList(const TFormContext &context, QWidget *parent)
    : TfrmList(context, parent)
{
    setObjectName(QStringLiteral("frmCalendarEventList"));
    resize(900, 480);
    pnlFilter = new QFrame(pnlCenter);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto *row = new QHBoxLayout(pnlFilter);
    row->setContentsMargins(4, 2, 4, 4);
    row->setSpacing(4);
    edUserVL = new TDBEditorLookup(pnlFilter);
    edUserVL->setObjectName(QStringLiteral("edUserVL"));
    edUserVL->setMinimumWidth(110);
    lblUserVL = new QLabel(KTr("Пользователь:"), pnlFilter);
    lblUserVL->setObjectName(QStringLiteral("lblUserVL"));
    lblUserVL->setBuddy(edUserVL);
    edSubjectType = new TDBEditorFixedStates(pnlFilter);
    edSubjectType->setObjectName(QStringLiteral("edSubjectType"));
    edSubjectType->setMinimumWidth(130);
    lblSubjectType = new QLabel(KTr("Тип:"), pnlFilter);
    lblSubjectType->setObjectName(QStringLiteral("lblSubjectType"));
    lblSubjectType->setBuddy(edSubjectType);
    cbValidOnly = new TDBEditorCheckBox(pnlFilter);
    cbValidOnly->setObjectName(QStringLiteral("cbValidOnly"));
    cbValidOnly->setText(KTr("Только актуальные"));
    row->addWidget(lblUserVL);
    row->addWidget(edUserVL);
    row->addSpacing(6);
    row->addWidget(lblSubjectType);
    row->addWidget(edSubjectType);
    row->addSpacing(6);
    row->addWidget(cbValidOnly);
    row->addStretch(1);
    InsertUnderToolBar(pnlFilter);
    setTabOrder(edUserVL, edSubjectType);
    setTabOrder(edSubjectType, cbValidOnly);

    btnCalendar = new QPushButton(KTr("Календарь..."), pnlButtonsLA);
    btnCalendar->setObjectName(QStringLiteral("btnCalendar"));
    pnlButtonsLA->layout()->addWidget(btnCalendar);
    // The manager is looked up on the click, with the global one as the fallback.
    connect(btnCalendar, &QPushButton::clicked, this, Guarded([this] {
                (Manager() ? *Manager() : GetFormManager()).OpenForm(QStringLiteral("CalendarForm"), QString(), this);
            }));

    // The menu is empty until AfterConstruction hands it to the menu creator.
    pmNew = new QMenu(this);
    pmNew->setObjectName(QStringLiteral("pmNew"));
}

// Detaches the editors while dsFilter still exists; as child widgets they are deleted later, after
// the TfrmList part of the form is gone.
TfrmCalendarEventList::~TfrmCalendarEventList()
{
    edUserVL->SetDataSource(nullptr);
    edSubjectType->SetDataSource(nullptr);
    cbValidOnly->SetDataSource(nullptr);
}

void TfrmCalendarEventList::InitForm()
{
    TfrmList::InitForm();
    BindUserFilter(edUserVL, dsFilter);
    edSubjectType->SetDataSource(dsFilter);
    edSubjectType->SetDataField(QStringLiteral("SubjectType"));
    edSubjectType->SetNullValue(KTr("(Все)"));
    cbValidOnly->SetDataSource(dsFilter);
    cbValidOnly->SetDataField(QStringLiteral("ValidOnly"));
}

void TfrmCalendarEventList::AfterConstruction()
{
    TfrmList::AfterConstruction();
    // The choices for the subject type come from the event class's registry item, so they are not
    // listed here.
    InitFixedStatesByItem(edSubjectType, GetRegistryItemOfClass(TCalendarEvent::StoredClass()));
    new TCalendarEventMenuCreator(pmNew, Manager() ? *Manager() : GetFormManager());
}

void TfrmCalendarEventList::OpenCard(int mode)
{
    // Mode 0 is the request for a new object; the other modes open the card as usual.
    if (mode != 0) {
        TfrmList::OpenCard(mode);
        return;
    }
    // From a menu at the mouse, else under the tool bar's button.
    QWidget *button = tbMain->widgetForAction(aAdd);
    // The button is null when the tool bar has no widget for the action, and it can also be
    // hidden. Neither case gives a usable place, so the menu opens at the mouse. Otherwise the
    // point (0, height) puts it at the button's lower left corner.
    if (qobject_cast<QMenu *>(QApplication::activePopupWidget()) || !button || !button->isVisible())
        pmNew->popup(QCursor::pos());
    else
        pmNew->popup(button->mapToGlobal(QPoint(0, button->height())));
}

// Runs after each load and makes a new provider every time, built on the form's filter and the
// storage of the loaded collection.
void TfrmCalendarEventList::AfterLoadItems()
{
    TfrmList::AfterLoadItems();
    // One provider reads the reminders of every listed event at once.
    const auto provider = std::make_shared<TCalendarEventNextDateProvider>(
        std::make_shared<TCalendarEventListConditionGenerator>(GetFilter()), Collection()->Storage());
    // Each event receives a copy of the shared pointer, which keeps the provider alive after this
    // method returns. Items of another class are skipped.
    for (int i = 0; Collection()->HasItem(i); ++i)
        if (auto *e = dynamic_cast<TCalendarEvent *>(Collection()->GetItem(i)))
            e->SetNextDateProvider(provider);
    // The provider was attached after the base had finished loading, so the visible cells are
    // painted again to pick up the dates.
    ugItems->viewport()->update();
}

// Lists registered through here differ in id and form class; the item class, card and default
// columns are common to them.
void RegisterCalendarEventListClass(TFormManager &manager, const QString &id, const TFormFactory &formClass)
{
    TListRegInfo reg;
    reg.Id = id;
    reg.FormClass = formClass;
    reg.ItemClass = TCalendarEvent::StoredClass();
    reg.CardFormId = QStringLiteral("CalendarEventCard");
    reg.DefaultColumnsOrder = QStringLiteral(
        "StartDate;EndDate;RemindTime;Periodicity;PeriodicityDays;SubjectType;SubjectName;UserVL;Remarks;CalendarLabel");
    reg.Register(manager);
}

void RegisterCalendarEventList(TFormManager &manager)
{
    RegisterCalendarEventListClass(manager, QStringLiteral("CalendarEventList"), FormClassOf<TfrmCalendarEventList>());
}

namespace {
// Objects of one source file are initialised in order of definition, so the filter class is
// registered before the list that uses it.
const TCoatedClassRegistrar<TCalendarEventListFilter> UVLCalendarEventListFilterRegistered;
const bool UVLCalendarEventListRegistered = (RegisterCalendarEventList(GetFormManager()), true);
} // namespace

#include "moc_UVLCalendarEventList.cpp"
