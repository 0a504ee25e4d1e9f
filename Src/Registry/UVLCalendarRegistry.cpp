/*
 * Describes calendar events, their subjects and their reminders. The event module depends on the
 * subject modules: it fetches them first and then turns the list of registered subject classes
 * into an enumeration, using their captions. Subjects and reminders mention the event without
 * fetching its module, which keeps that dependency one-way. Label and user references are taken
 * from their own modules through two small helpers.
 */
#include "UVLCalendarRegistry.h"

#include "UKTranslate.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarNote.h"
#include "UVLCalendarPlanRegistry.h"
#include "UVLCalendarRemind.h"
#include "UVLCreditRegistry.h"
#include "UVLRefBookRegistry.h"

namespace {

std::shared_ptr<TRegistryReferenceType> CalendarRegistryLabelRef()
{
    // Looked up on each call and not held in a global, so the label module is asked for only when
    // a calendar module is being built. Events and reminders both use this type.
    return DataModule<TdmCalendarLabelRegistry>()->rrtCalendarLabel;
}

std::shared_ptr<TRegistryReferenceType> CalendarRegistryUserRef()
{
    return DataModule<TdmUserVLRegistry>()->rrtUserVLName;
}

} // namespace

TdmCalendarEventSubjectRegistry::TdmCalendarEventSubjectRegistry()
{
    // A general name for the base; derived modules describe themselves as their own stored class
    // afterwards.
    riRepository->SetRepositoryName(QStringLiteral("CalendarEventSubject"));
    // No reference type is passed. The event module fetches the subject modules in its
    // constructor, so fetching it from here would close a circle.
    AddRegistryAttr(riRepository, QStringLiteral("CalendarEvent"), KTr("Событие"));
}

TdmCalendarNoteRegistry::TdmCalendarNoteRegistry()
{
    DescribeStoredClass(*this, TCalendarNote::StoredClass(), KTr("Заметка"), KTr("Заметки"));
    riRepository->ObjectDisplayStr = QStringLiteral("[Subject]");
    AddRegistryAttr(riRepository, QStringLiteral("Subject"), KTr("Тема"));
}

TdmCalendarEventRegistry::TdmCalendarEventRegistry()
    : rrtCalendarEvent(MakeReferenceType(riRepository, QStringLiteral("StartDate")))
{
    // The subject modules have to be fetched after this and before the loop, because the loop
    // reads the captions they set. A new subject class needs its own fetch too, or its caption may
    // be missing from the enumeration.
    DescribeStoredClass(*this, TCalendarEvent::StoredClass(), KTr("Событие"), KTr("События"));
    riRepository->ObjectDisplayStr = QStringLiteral("[StartDate]");
    (void)DataModule<TdmCalendarNoteRegistry>(); // captions its subject type
    (void)DataModule<TdmCalendarIncomeRegistry>();
    (void)DataModule<TdmCalendarExpenseRegistry>();
    (void)DataModule<TdmCalendarMoneyTransferRegistry>();
    const TCalendarEventSubjectRegistry &subjects = GetCalendarEventSubjectRegistry();
    for (int i = 0; i < subjects.GetCount(); ++i) {
        const QString type = subjects.GetItem(i).SubjectType();
        // The lookup can return null; the type name then serves as its own caption, so the value
        // stays selectable. A described note type gets the ObjectName of its item instead.
        const TRegistryItem *item = GetRegistry().FindItem(type);
        retSubjectType->Enums.AddEnum(type, item ? item->ObjectName : type);
    }
    const TRegistryItemPtr &r = riRepository;
    AddRegistryAttr(r, QStringLiteral("CalendarLabel"), KTr("Метка"), CalendarRegistryLabelRef());
    AddRegistryAttr(r, QStringLiteral("EndDate"), KTr("Дата окончания"))->SkipOnCopy = true;
    AddRegistryAttr(r, QStringLiteral("NextDate"), KTr("Следующее появление"));
    // This is the enumeration object of the borrowing module, not a copy: "0" is once, "3" monthly
    // and "5" a free interval. Changing that list changes the events as well.
    AddRegistryAttr(r, QStringLiteral("Periodicity"), KTr("Периодичность"),
                    DataModule<TdmBorrowingRegistry>()->retPeriodicity);
    AddRegistryAttr(r, QStringLiteral("PeriodicityDays"), KTr("Интервал, дней"));
    AddRegistryAttr(r, QStringLiteral("Remarks"), KTr("Примечания"));
    AddRegistryAttr(r, QStringLiteral("RemindTime"), KTr("Время"), dmRegistryTypes()->rtGeneric);
    AddRegistryAttr(r, QStringLiteral("StartDate"), KTr("Дата начала"));
    AddRegistryAttr(r, QStringLiteral("SubjectName"), KTr("Текст"));
    AddRegistryAttr(r, QStringLiteral("SubjectType"), KTr("Тип"), retSubjectType);
    AddRegistryAttr(r, QStringLiteral("UserVL"), KTr("Пользователь"), CalendarRegistryUserRef());
}

TdmCalendarRemindRegistry::TdmCalendarRemindRegistry()
    : rrtCalendarRemind(MakeReferenceType(riRepository, QStringLiteral("DelayedDate")))
{
    DescribeStoredClass(*this, TCalendarRemind::StoredClass(), KTr("Напоминание"), KTr("Напоминания"));
    riRepository->ObjectDisplayStr = QStringLiteral("[DelayedDate]");
    const TRegistryItemPtr &r = riRepository;
    // Captioned without a reference type, so building this module doesn't fetch the event module.
    AddRegistryAttr(r, QStringLiteral("CalendarEvent"), KTr("Событие"));
    AddRegistryAttr(r, QStringLiteral("CalendarLabel"), KTr("Метка"), CalendarRegistryLabelRef());
    AddRegistryAttr(r, QStringLiteral("DelayedDate"), KTr("Дата"));
    AddRegistryAttr(r, QStringLiteral("DelayedTime"), KTr("Время"), dmRegistryTypes()->rtGeneric);
    AddRegistryAttr(r, QStringLiteral("Deleted"), KTr("Удалено"));
    AddRegistryAttr(r, QStringLiteral("Executed"), KTr("Выполнено"));
    AddRegistryAttr(r, QStringLiteral("GeneratedDate"), KTr("Начальная дата"));
    AddRegistryAttr(r, QStringLiteral("Remarks"), KTr("Примечание"));
    AddRegistryAttr(r, QStringLiteral("UserVL"), KTr("Пользователь"), CalendarRegistryUserRef());
}

namespace {
// The subject base is registered along with the concrete modules, under the general name it sets
// for itself.
const bool CalendarRegistryRegistered = [] {
    RegisterDataModule<TdmCalendarRemindRegistry>();
    RegisterDataModule<TdmCalendarNoteRegistry>();
    RegisterDataModule<TdmCalendarEventSubjectRegistry>();
    RegisterDataModule<TdmCalendarEventRegistry>();
    return true;
}();
} // namespace
