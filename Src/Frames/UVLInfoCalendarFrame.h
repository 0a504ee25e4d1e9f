#pragma once
// The calendar module of the info window: the reminders of the chosen kinds
// from the recent past up to the end of a chosen period, each with the swatch
// of its label, coloured by whether it is overdue or brings money in or out;
// a click opens the reminder's card.

#include "UKSysTypes.h"
#include "UVLInfoModuleTypeGUI.h"
#include "UVLInfoWindowGraphTextModuleFrame.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <memory>
#include <vector>

class QLabel;
class TCalendar;
class TCalendarObject;

enum TInfoCalendarPeriod : quint8 { icpDay = 0, icpWeek = 1, icpMonth = 2, icpCustom = 3 };

class TInfoCalendarModule : public TInfoWindowGraphTextModule
{
    K_COATED(TInfoCalendarModule, TInfoWindowGraphTextModule)
public:
    // Every registered calendar object class is listed.
    TInfoCalendarModule();

    qint32 PeriodDays = 0;
    TInfoCalendarPeriod Period = icpDay;
    bool ShowOtherUserReminds = false;
    bool ShowTime = false;
    QString SubjectTypes;

    static void Published(TPublisher<TInfoCalendarModule> &p)
    {
        p.Field("PeriodDays", &TInfoCalendarModule::PeriodDays);
        p.Field("Period", &TInfoCalendarModule::Period);
        p.Field("ShowOtherUserReminds", &TInfoCalendarModule::ShowOtherUserReminds);
        p.Field("ShowTime", &TInfoCalendarModule::ShowTime);
        p.Field<pt::TMemoBlob>("SubjectTypes", &TInfoCalendarModule::SubjectTypes);
    }
    QString TypeName() const override { return QStringLiteral("Calendar"); }
    // The last day listed, counted from today.
    TDateTime GetPeriodEnd() const;
};

// Grey before today; else green, red or none (invalid) by the sign of its
// money lines, incomes counting up and expenses down.
QColor InfoCalendarObjectColor(const TCalendarObject &object, TDateTime today);

class TfrInfoCalendar : public TfrInfoWindowGraphTextModule
{
    Q_OBJECT
public:
    explicit TfrInfoCalendar(QWidget *owner = nullptr);
    ~TfrInfoCalendar() override;

    QWidget *pnlDownloadRates;
    QWidget *pnlDownloadRatesAlign;
    QLabel *lblDownloadRates;
    QLabel *imgDownloadRates;

    const QList<TCalendarObject *> &Objects() const { return m_objects; }
    const QList<QPixmap> &Swatches() const { return m_swatches; }
    void lblDownloadRatesClick();

protected:
    void LoadData() override;
    void FillTextItems(TMoneyItemListData *items) override;
    void AfterTextRefreshed(TMoneyItemListGrid *grid) override;
    QStringList GetNotificationIds() override;

private:
    int SwatchIndex(TId label);

    QList<QPixmap> m_swatches;
    QHash<QString, int> m_swatchOfColor;
    std::vector<std::unique_ptr<TCalendar>> m_calendars;
    QList<TCalendarObject *> m_objects;
};

class TInfoCalendarModuleGUI : public IInfoModuleTypeGUI
{
public:
    TInfoWindowModuleFrameClass GetFrameClass() override;
    TInfoWindowModuleSettingsFrameClass GetSettingsFrameClass() override;
    QString GetCaption() override;
    QString GetDescription() override;
};
