/*
 * Lists reminders of the chosen calendar classes as text rows with a colour swatch, and opens a
 * reminder's card on a click. LoadData builds one calendar per chosen class and merges their
 * objects into m_objects. FillTextItems turns that list into grid items, and AfterTextRefreshed
 * sets up the grid that shows them. An item's key is an index into m_objects, so the items have to
 * be filled again whenever the list is reloaded. The swatches pile up in m_swatches for the life
 * of the frame, so an index already given to an item stays valid.
 */
#include "UVLInfoCalendarFrame.h"

#include "UDBEditors.h"
#include "UKAmountSum.h"
#include "UKApplication.h"
#include "UKCollation.h"
#include "UKDefaultSettingsManager.h"
#include "UKFormManager.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCalendar.h"
#include "UVLCalendarLabel.h"
#include "UVLCalendarObjectCardManager.h"
#include "UVLCalendarRemindDefaultSettings.h"
#include "UVLDM.h"
#include "UVLIcons.h"
#include "UVLInfoCalendarSettingsFrame.h"
#include "UVLMoneyItemListGrid.h"
#include "UVLUserVL.h"

#include <QLayout>
#include <QPainter>
#include <algorithm>

namespace {

// The constant exists for its initializer, which registers the module type with its user-interface
// object during static initialization.
const bool UVLInfoCalendarFrameRegistered = [] {
    RegisterInfoModuleType<TInfoCalendarModule, TInfoCalendarModuleGUI>();
    return true;
}();

} // namespace

// ---- module

TInfoCalendarModule::TInfoCalendarModule()
{
    // The names joined here are the ones LoadData compares with cls->GetName(). Classes registered
    // after the module is built are not in its default.
    QStringList names;
    for (const ICalendarObjectClassPtr &cls : GetCalendarClassesRegistry().GetItems())
        names << cls->GetName();
    SubjectTypes = names.join(QLatin1Char(';'));
}

// Counts from the current date on each call, so the end moves with the calendar. On 10 March
// icpWeek gives 17 March; icpCustom with PeriodDays 5 gives 15 March, and with zero or a negative
// number today.
TDateTime TInfoCalendarModule::GetPeriodEnd() const
{
    const TDateTime today = Date();
    switch (Period) {
    case icpDay:
        return today + 1;
    case icpWeek:
        return today + 7;
    case icpMonth:
        return IncMonth(today, 1);
    case icpCustom:
        return PeriodDays > 0 ? today + PeriodDays : today;
    }
    return today;
}

QColor InfoCalendarObjectColor(const TCalendarObject &object, TDateTime today)
{
    // Both sides are cut to the date, so a reminder for 09:00 today is not grey in the afternoon.
    if (DateOf(object.DateTime).Value < DateOf(today).Value)
        return QColor(128, 128, 128);
    // Starts at zero; an income of 500 and an expense of 700 leave -200, which is red. An object
    // without finance items stays at zero and gets the invalid colour.
    TCurrency sum;
    for (int i = 0; i < object.FinanceItems.Count(); ++i) {
        const TCalendarFinanceItem &item = object.FinanceItems.Item(i);
        const TCurrency value = AmountKopecks(item.Val);
        sum = item.IsIncome ? sum + value : sum - value;
    }
    if (sum > TCurrency())
        return QColor(0, 128, 0);
    if (sum < TCurrency())
        return QColor(255, 0, 0);
    return QColor();
}

// ---- frame

TfrInfoCalendar::TfrInfoCalendar(QWidget *owner)
    : TfrInfoWindowGraphTextModule(owner)
{
    setObjectName(QStringLiteral("frInfoCalendar"));
    const TInfoWindowLinkPanel link = NewLinkPanel(KTr("Перейти в календарь"), TdmIcons::Pixmap(TdmIcons::siCalendar),
                                                   [this] { lblDownloadRatesClick(); });
    pnlDownloadRates = link.Panel;
    pnlDownloadRatesAlign = link.Align;
    lblDownloadRates = link.Label;
    imgDownloadRates = link.Image;
    layout()->addWidget(pnlDownloadRates);
}

TfrInfoCalendar::~TfrInfoCalendar() = default;

QStringList TfrInfoCalendar::GetNotificationIds()
{
    return GetCalendarClassesRegistry().GetRepositoryNames();
}

void TfrInfoCalendar::LoadData()
{
    // m_objects holds bare pointers obtained from the calendars, so it is emptied before they are
    // destroyed.
    m_objects.clear();
    m_calendars.clear();
    const auto *module = static_cast<TInfoCalendarModule *>(Module());
    const QStringList chosen = module->SubjectTypes.split(QLatin1Char(';'));
    auto *settings = GetDefaultSettingsManager()->GetNode<TCalendarRemindDefaultSettings>();
    const TDateTime periodEnd = module->GetPeriodEnd();
    const TDateTime today = Date();
    // With other users' reminders shown the list of users is empty, which sets no restriction;
    // otherwise it holds the current user alone.
    const TIdArray users = module->ShowOtherUserReminds ? TIdArray() : TIdArray{CurrentUserId()};
    const TCalendarFinanceSet sources =
        (1u << cfsIncome) | (1u << cfsExpense) | (1u << cfsCreditPrincipal) | (1u << cfsCreditInterest);
    for (const ICalendarObjectClassPtr &cls : GetCalendarClassesRegistry().GetItems()) {
        if (!chosen.contains(cls->GetName()))
            continue;
        const qint32 lifeSpan = settings->GetLifeSpanItem(cls->GetName())->LifeSpan;
        // Each class needs a calendar of its own because its LifeSpan decides how far back it
        // reaches: with 3 the range starts three days before today. The calendar is kept in
        // m_calendars for as long as its objects are listed.
        m_calendars.push_back(std::make_unique<TCalendar>(users, QList<ICalendarObjectClassPtr>{cls}, sources,
                                                          1u << cftPlan, TVariant(false), TVariant(false),
                                                          today - lifeSpan, periodEnd));
        m_objects << m_calendars.back()->GetAllObjects();
    }
    // As a calendar orders its objects.
    const QCollator &collator = RussianCollator(Qt::CaseInsensitive);
    // The objects arrive grouped by class and are merged here by full date and time, then by name.
    // Being stable, the sort leaves objects equal in both in registry order.
    std::stable_sort(m_objects.begin(), m_objects.end(), [&collator](const TCalendarObject *a, const TCalendarObject *b) {
        if (a->DateTime.Value != b->DateTime.Value)
            return a->DateTime.Value < b->DateTime.Value;
        return collator.compare(a->Name, b->Name) < 0;
    });
}

// Finds the image by colour rather than by label, so labels of one colour share a swatch. A label
// without a colour uses the empty key, which no number can produce. Images are only appended,
// never removed or reordered.
int TfrInfoCalendar::SwatchIndex(TId label)
{
    const TVariant color = CalendarLabelColor(label);
    const QString key = color.IsNull() ? QString() : QString::number(color.AsInteger());
    if (const auto it = m_swatchOfColor.constFind(key); it != m_swatchOfColor.constEnd())
        return *it;
    // The text grid may not exist yet, hence the fallback size. A swatch keeps the size it was
    // first drawn with, as later calls return it from the hash.
    const int size = TextGrid() ? TextGrid()->GetImageSize() : 12;
    QPixmap swatch(size, size);
    swatch.fill(Qt::transparent);
    {
        QPainter painter(&swatch);
        DrawColorSwatch(painter, swatch.rect(), color, QColor(128, 128, 128));
    }
    m_swatches << swatch;
    m_swatchOfColor.insert(key, int(m_swatches.size()) - 1);
    return int(m_swatches.size()) - 1;
}

void TfrInfoCalendar::FillTextItems(TMoneyItemListData *items)
{
    items->Clear();
    const auto *module = static_cast<TInfoCalendarModule *>(Module());
    const TDateTime today = Date();
    const int swatchesBefore = int(m_swatches.size());
    for (int i = 0; i < m_objects.size(); ++i) {
        const TCalendarObject *object = m_objects.at(i);
        TMoneyItemData *item = items->Add();
        const QString date = module->ShowTime ? FormatDateTime(u"dd.mm.yyyy hh:nn", object->DateTime)
                                              : FormatDateTime(RuShortDateFormat(), object->DateTime);
        item->SetText(date + QStringLiteral("    ") + object->Name);
        // The position in m_objects is what the click handler reads back to find the object.
        item->SetKey(QString::number(i));
        item->ImageIndex = SwatchIndex(object->CalendarLabel);
        item->SetColor(InfoCalendarObjectColor(*object, today));
    }
    // The grid gets the list again only when this pass drew a new swatch. Without a grid yet,
    // AfterTextRefreshed hands the list over.
    if (TextGrid() && m_swatches.size() != swatchesBefore)
        TextGrid()->SetImages(m_swatches);
}

void TfrInfoCalendar::AfterTextRefreshed(TMoneyItemListGrid *grid)
{
    grid->SetShowTotal(false);
    grid->SetImages(m_swatches);
    grid->SetShowImages(true);
    // The date and name are one text, so columns 1 to 3 are closed up.
    for (int column = 1; column <= 3; ++column)
        grid->SetColumnWidth(column, 0);
    grid->SetHotTrack(true);
    grid->OnItemClick = [this](TMoneyItemListGrid *, TMoneyItemData *item) {
        // The key is checked as a number and against the current list, so a key that no longer
        // fits does nothing.
        bool ok = false;
        const int index = item->Key().toInt(&ok);
        if (ok && index >= 0 && index < m_objects.size())
            RunGuarded(nullptr, [object = m_objects.at(index)] {
                GetCalendarObjectCardManagerRegistry().ShowCard(object);
            });
    };
}

void TfrInfoCalendar::lblDownloadRatesClick()
{
    FormManager().OpenForm(QStringLiteral("CalendarForm"));
}

// ---- user-interface object

TInfoWindowModuleFrameClass TInfoCalendarModuleGUI::GetFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModule * { return new TfrInfoCalendar(owner); };
}

TInfoWindowModuleSettingsFrameClass TInfoCalendarModuleGUI::GetSettingsFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModuleSettings * { return new TfrInfoCalendarSettings(owner); };
}

QString TInfoCalendarModuleGUI::GetCaption()
{
    return KTr("Календарь");
}

QString TInfoCalendarModuleGUI::GetDescription()
{
    return KTr("Данный модуль отображает напоминания о пропущенных и будущих событиях за выбранный период (сегодня, "
               "неделя, месяц и т.п.).");
}

#include "moc_UVLInfoCalendarFrame.cpp"
