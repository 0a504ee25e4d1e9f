/*
 * Checks which registered manager opens a calendar object's card: the probes write their own name
 * and the object's name to a shared log, so its entries show who was called and in what order.
 */
#include "UKException.h"
#include "UVLCalendarObjectCardManager.h"
#include "UVLCalendarRemind.h"

#include <gtest/gtest.h>

namespace {

class TCardManagerProbe : public ICalendarObjectCardManager
{
public:
    // The log is held by reference, and the tests declare it after the registry, so it is
    // destroyed first: a probe's destructor must not write to it.
    explicit TCardManagerProbe(QStringList &log, QString name) : m_log(log), m_name(std::move(name)) {}
    void ShowCard(TCalendarObject *object) override { m_log << m_name + ":" + object->Name; }

private:
    QStringList &m_log;
    QString m_name;
};

TEST(CalendarObjectCardManager, TheNearestRegisteredAncestorOpensTheCard)
{
    TCalendarObjectCardManagerRegistry registry;
    QStringList log;
    TRemindCalendarObject remind;
    remind.Name = "Полив";
    EXPECT_THROW(registry.ShowCard(&remind), EKernel);

    registry.RegisterManager(TCalendarObject::StaticClass(), std::make_shared<TCardManagerProbe>(log, "base"));
    registry.ShowCard(&remind);
    // The base manager stays registered; the entry for the object's own class now wins over it.
    registry.RegisterManager(TRemindCalendarObject::StaticClass(), std::make_shared<TCardManagerProbe>(log, "remind"));
    registry.ShowCard(&remind);
    EXPECT_EQ(log, (QStringList{"base:Полив", "remind:Полив"}));
}

TEST(CalendarObjectCardManager, ClassesAboveTheCalendarObjectAreNotConsulted)
{
    TCalendarObjectCardManagerRegistry registry;
    QStringList log;
    registry.RegisterManager(TObject::StaticClass(), std::make_shared<TCardManagerProbe>(log, "object"));
    TRemindCalendarObject remind;
    EXPECT_THROW(registry.ShowCard(&remind), EKernel);
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
