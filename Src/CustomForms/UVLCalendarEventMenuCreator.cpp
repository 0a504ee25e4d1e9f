/*
 * Fills a menu with actions that create calendar objects: first the event subjects, then, below a
 * separator, the quick cards. The work happens in the constructor, and an action keeps an index
 * into ClassNames or FastCards, so those lists must keep their order afterwards. A click takes the
 * date from EventDate, opens a card and hands the date to the new event or to the fast action
 * attached to the new plan.
 */
#include "UVLCalendarEventMenuCreator.h"

#include "UKApplication.h"
#include "UKException.h"
#include "UKRegistry.h"
#include "UKStoredObjectSaveAttachment.h"
#include "UKSysUtils.h"
#include "UKCard.h"
#include "UKTranslate.h"
#include "UVLCalendar.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarEventCard.h"

#include <QMenu>

TCalendarEventMenuCreator::TCalendarEventMenuCreator(QMenu *menu, TFormManager &manager, TDateEvent onDate)
    : QObject(menu)
    , m_manager(manager)
    , m_onDate(std::move(onDate))
{
    setObjectName(QStringLiteral("CalendarEventMenuCreator"));
    ClassNames = QStringLiteral("CalendarNote;CalendarIncome;CalendarExpense;CalendarMoneyTransfer;BorrowingPayment;"
                                "LendingPayment")
                     .split(u';');
    // Captions and form ids travel in one translated string, so a translation must keep both
    // separators: a comma inside a caption gives three parts and throws.
    for (const QString &part :
         KTr("Быстрый доход,CalendarFastIncomeCard;Быстрый расход,CalendarFastExpenseCard").split(u';')) {
        const QStringList pair = part.split(u',');
        if (pair.size() != 2)
            throw EKernel(QStringLiteral("A quick card needs a caption and a form id: %1").arg(part));
        FastCards.append({pair.at(0), pair.at(1)});
    }
    for (int i = 0; i < ClassNames.size(); ++i) {
        const ICalendarObjectClassPtr cls = GetCalendarClassesRegistry().FindByName(ClassNames.at(i));
        // Credit payments are no event subjects: nobody creates them here.
        if (!cls || !cls->GetObjectClass() || !cls->GetObjectClass()->InheritsFrom(TCalendarEventSubject::StaticClass()))
            continue;
        const TRegistryItem *item = GetRegistry().FindItem(cls->GetName());
        QAction *a = menu->addAction(item ? item->ObjectName : cls->GetName());
        a->setObjectName(QStringLiteral("miNew") + ClassNames.at(i));
        // The index is the position in ClassNames, not in the menu: a skipped class leaves a gap
        // in the numbers.
        a->setData(i);
        connect(a, &QAction::triggered, this, Guarded([this, i] { SubjectItemClick(i); }));
    }
    menu->addSeparator();
    for (int i = 0; i < FastCards.size(); ++i) {
        QAction *a = menu->addAction(FastCards.at(i).first);
        a->setObjectName(QStringLiteral("miNew") + FastCards.at(i).second);
        a->setData(i);
        // A quick card whose form is not registered stays visible but disabled.
        a->setEnabled(m_manager.FindRegInfo(FastCards.at(i).second) != nullptr);
        connect(a, &QAction::triggered, this, Guarded([this, i] { FastItemClick(i); }));
    }
}

TDateTime TCalendarEventMenuCreator::EventDate()
{
    TDateTime date = Date();
    if (m_onDate)
        m_onDate(this, date);
    return date;
}

void TCalendarEventMenuCreator::SubjectItemClick(int index)
{
    const TDateTime date = EventDate();
    if (TfrmCalendarEventCard *card = OpenEventCard(m_manager, ClassNames.at(index), false))
        card->GetEvent()->SetAttrValue(QStringLiteral("StartDate"), date);
}

void TCalendarEventMenuCreator::FastItemClick(int index)
{
    const TDateTime date = EventDate();
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(m_manager, FastCards.at(index).second, 0, nullptr, &card, {}, true);
    if (!card || !card->Object())
        return;
    // The fast action exists only once the card has made its new plan, hence the search after
    // opening; the first one found takes the date and ends the loop.
    for (const IAttachedObjectActionPtr &action : GetStoredObjectSaveAttacher()->GetActions(card->Object()))
        if (auto *fast = dynamic_cast<ICalendarFastAction *>(action.get())) {
            fast->GetEventDate()->SetAttrValue(QStringLiteral("EventDate"), date);
            break;
        }
}

#include "moc_UVLCalendarEventMenuCreator.cpp"
