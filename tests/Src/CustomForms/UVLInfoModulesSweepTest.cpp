// Every module of the info window in every page layout its settings card is used for,
// in the window as it opens and maximised, on the realistic household in the main window
// of a laptop's screen (1280x800) and of the smallest one laid out for (1024x700). A text
// of a tile shows whole, or shortened with "…" and told whole as the tooltip over it.
// Each layout is grabbed to /tmp/velmora-info-modules/ to be looked at.
#include "MainWindowOnScreenTestEnv.h"

#include "../../editors/EditorTestSupport.h"
#include "ChartSweepChecks.h"
#include "UKGenericMDIDlg.h"
#include "UKMultiPageSettings.h"
#include "UVLBudget.h"
#include "UVLBudgetLineSource.h"
#include "UVLInfoBudgetFrame.h"
#include "UVLInfoCreditFrame.h"
#include "UVLInfoMoneyTypeRateFrame.h"
#include "UVLInfoModuleTypeGUI.h"
#include "UVLInfoTileTexts.h"
#include "UVLInfoWindow.h"
#include "UVLInfoWindowModuleEditDlg.h"
#include "UVLInfoWindowSettings.h"
#include "UVLInfoWindowSettingsCard.h"
#include "WindowSweepChecks.h"

#include <QDir>
#include <QHelpEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QToolTip>

namespace {

// The page layouts (columns x rows) a person sets in the settings card.
const QSize UVLInfoModulesSweepLayouts[] = {{1, 1}, {2, 2}, {3, 2}, {3, 3}};

const QString UVLInfoModulesSweepPictures = QStringLiteral("/tmp/velmora-info-modules");

// The names a person gives the modules, 37 to 41 characters, by their kind's caption.
const std::pair<const char *, const char *> UVLInfoModulesSweepNames[] = {
    {"Остатки", "Остатки на счетах семьи и картах банков"},
    {"Бюджет", "Бюджет семьи на текущий год по статьям"},
    {"Календарь", "Календарь платежей и напоминаний семьи"},
    {"Долги", "Долги семьи по кредитам и займам соседям"},
    {"Топ расходов", "Самые крупные расходы семьи за этот месяц"},
    {"Доходы и расходы", "Доходы и расходы семьи за текущий месяц"},
    {"Топ доходов", "Самые крупные доходы семьи за этот месяц"},
    {"Курсы валют", "Курсы валют к рублю по данным ЦБ России"},
    {"Шаблоны операций", "Напоминания и планы на будущую неделю"},
};

// A page's name of 46 characters.
const QString UVLInfoModulesSweepPageName = QStringLiteral("Главная страница семьи с остатками и бюджетами");

// The long name of a module of the kind, its caption for a kind the list does not know.
QString UVLInfoModulesSweepName(const QString &caption)
{
    for (const auto &[kind, name] : UVLInfoModulesSweepNames)
        if (caption == QString::fromUtf8(kind))
            return QString::fromUtf8(name);
    return caption;
}

// A tile's header shows its module's name whole, or shortened with "…" and told whole by
// the tooltip over it.
QStringList UVLInfoModulesSweepHeaderFindings(TfrInfoWindowModuleHeader *header, const QString &whole,
                                              const QString &where)
{
    QStringList findings;
    QLabel *label = header->pnlHeader;
    const QString shown = label->text();
    if (shown == whole)
        return findings;
    if (!shown.endsWith(QChar(0x2026)) || !whole.startsWith(shown.chopped(1)) || shown.chopped(1).trimmed().isEmpty()) {
        findings << QStringLiteral("%1: the header shows \"%2\" for \"%3\"").arg(where, shown, whole);
        return findings;
    }
    QToolTip::hideText();
    const QPoint at = label->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
    QApplication::sendEvent(label, &help);
    if (!QToolTip::isVisible() || QToolTip::text() != whole)
        findings << QStringLiteral("%1: the header \"%2\" has no tooltip telling \"%3\" (tooltip \"%4\")")
                        .arg(where, shown, whole, QToolTip::isVisible() ? QToolTip::text() : QString());
    QToolTip::hideText();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel"))
            w->hide();
    return findings;
}

// What a person reads of a text a tile's grid painted: whole and within the tile, or shortened with
// "…" and told whole by the grid's tooltip over it.
QStringList UVLInfoModulesSweepPaintedFindings(const IInfoTileTextsOwner &owner, const QString &where)
{
    QStringList findings;
    QWidget *surface = owner.TextsSurface();
    for (const TInfoTileText &t : owner.ShownTexts().Texts()) {
        // A text scrolled out of view is read on the page that shows it.
        if (!t.Rect.intersects(surface->rect()))
            continue;
        const QString whole = t.Whole.trimmed();
        if (t.Shown.isEmpty()) {
            findings << QStringLiteral("%1: \"%2\" is left out").arg(where, whole);
            continue;
        }
        const QFontMetrics fm(t.Font);
        const QRect need = fm.boundingRect(t.Rect, t.Flags, t.Shown);
        if (need.width() > t.Rect.width() || need.height() > t.Rect.height())
            findings << QStringLiteral("%1: \"%2\" is cut (%3x%4 of %5x%6 pixels)")
                            .arg(where, t.Shown.trimmed())
                            .arg(t.Rect.width())
                            .arg(t.Rect.height())
                            .arg(need.width())
                            .arg(need.height());
        const QRect drawn = need.intersected(t.Rect);
        if (drawn.left() < 0 || drawn.right() >= surface->width())
            findings << QStringLiteral("%1: \"%2\" runs beyond the tile (%3 to %4 of %5 pixels)")
                            .arg(where, t.Shown.trimmed())
                            .arg(drawn.left())
                            .arg(drawn.right())
                            .arg(surface->width());
        if (t.Shown == t.Whole)
            continue;
        const QString kept = t.Shown.trimmed();
        if (!kept.endsWith(QChar(0x2026)) || kept.chopped(1).trimmed().isEmpty()) {
            findings << QStringLiteral("%1: shows \"%2\" for \"%3\"").arg(where, kept, whole);
            continue;
        }
        QToolTip::hideText();
        const QPoint at = drawn.intersected(surface->rect()).center();
        QHelpEvent help(QEvent::ToolTip, at, surface->mapToGlobal(at));
        QApplication::sendEvent(surface, &help);
        if (!QToolTip::isVisible() || !QToolTip::text().split(QLatin1Char('\n')).contains(whole))
            findings << QStringLiteral("%1: \"%2\" shortened to \"%3\" has no tooltip telling it (tooltip \"%4\")")
                            .arg(where, whole, kept, QToolTip::isVisible() ? QToolTip::text() : QString());
        QToolTip::hideText();
    }
    return findings;
}

// The painted texts of a grid, page by page as a person scrolls through it.
QStringList UVLInfoModulesSweepGridFindings(const IInfoTileTextsOwner &owner, const QString &where)
{
    QStringList findings;
    QWidget *surface = owner.TextsSurface();
    auto *area = qobject_cast<QAbstractScrollArea *>(surface->parentWidget());
    QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
    for (int value = 0;; value += bar ? std::max(1, bar->pageStep()) : 1) {
        if (bar)
            bar->setValue(std::min(value, bar->maximum()));
        // The grab paints the grid: what it records is what was shown.
        surface->grab();
        findings << UVLInfoModulesSweepPaintedFindings(owner, where);
        if (!bar || bar->value() >= bar->maximum())
            break;
    }
    if (bar)
        bar->setValue(0);
    findings.removeDuplicates();
    return findings;
}

class InfoModulesSweep : public TMainWindowOnScreenTest
{
protected:
    void SetUp() override
    {
        TMainWindowOnScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        // The program's kinds; the kinds the window's own tests register are no module of it.
        for (const auto &[caption, typeName] : GetInfoModuleTypeGUIRegistry().KindsByCaption())
            if (!typeName.startsWith(QLatin1String("Test")))
                Kinds << std::pair{caption, typeName};
        TfrmInfoWindow *info = nullptr;
        GetFormManager().OpenForm(QStringLiteral("InfoWindow"), QString(), nullptr, info);
        Info = info;
        WindowTest::PumpEvents(20);
    }

    // A page of the layout with the kinds from the first on, one module of each kind (named as a
    // person names it, in 37 to 41 characters), Count modules in all.
    std::unique_ptr<TInfoWindowSettings> Page(QSize layout, qsizetype first, qsizetype count = -1) const
    {
        auto settings = std::make_unique<TInfoWindowSettings>();
        for (const auto &[caption, typeName] : Kinds.mid(0, count < 0 ? Kinds.size() : count)) {
            TInfoWindowModuleSettings *item = settings->Modules->Add();
            item->SetAttrValue(QStringLiteral("ModuleType"), typeName);
            item->GetModule()->SetAttrValue(QStringLiteral("Name"), UVLInfoModulesSweepName(caption));
            // What a module shows only when chosen: the budget's lines, the open credits, the rates in roubles.
            TInfoWindowModule *module = item->GetModule();
            if (auto *budget = dynamic_cast<TInfoBudgetModule *>(module)) {
                budget->SetAttrValue(QStringLiteral("Budget"), Household.Budget);
                budget->ExpenseItems->SetPersistentIds(BudgetLineKeys());
            } else if (auto *credits = dynamic_cast<TInfoCreditModule *>(module)) {
                credits->SetAttrValue(QStringLiteral("ActualBorrowings"), true);
                credits->SetAttrValue(QStringLiteral("ActualLendings"), true);
            } else if (auto *rates = dynamic_cast<TInfoMoneyTypeRateModule *>(module))
                rates->Filter->SetAttrValue(QStringLiteral("SellMoneyType"), Household.Rub);
        }
        TInfoWindowCellsPage *page = settings->Pages->Add();
        page->SetAttrValue(QStringLiteral("PageName"), UVLInfoModulesSweepPageName);
        page->SetAttrValue(QStringLiteral("XDim"), layout.width());
        page->SetAttrValue(QStringLiteral("YDim"), layout.height());
        for (int cell = 0; cell < layout.width() * layout.height() && first + cell < settings->Modules->LoadedCount();
             ++cell)
            page->Cells->PlaceModule(settings->Modules->FindModule(UVLInfoModulesSweepName(Kinds[first + cell].first)),
                                     cell);
        return settings;
    }

    // The household budget's expense side and its lines.
    QStringList BudgetLineKeys() const
    {
        TBudget budget;
        budget.LoadById(Household.Budget);
        TBudgetPartData expenses(&budget, false);
        QStringList keys{MakeLineSource(&expenses, nullptr)->GetTargetKey()};
        for (int i = 0; i < budget.Nodes->Count(); ++i)
            keys << MakeLineSource(&expenses, budget.Nodes->GetNode(i))->GetTargetKey();
        return keys;
    }

    void Show(const TInfoWindowSettings &settings)
    {
        Info->Settings()->Assign(settings);
        Info->RebuildTiles();
        WindowTest::PumpEvents(20);
    }

    void Grab(QWidget *w, const QString &name) const
    {
        QDir().mkpath(UVLInfoModulesSweepPictures);
        w->grab().save(UVLInfoModulesSweepPictures + QLatin1Char('/') + Screen() + QLatin1Char('-') + name +
                       QStringLiteral(".png"));
    }

    QList<std::pair<QString, QString>> Kinds;
    QPointer<TfrmInfoWindow> Info;
};

} // namespace

TEST_P(InfoModulesSweep, EveryModuleShowsItsTextsWholeInEveryLayout)
{
    ASSERT_TRUE(Info);
    ASSERT_GE(Kinds.size(), 9);
    QMdiSubWindow *sub = Info->SubWindow();
    ASSERT_TRUE(sub);
    int tiles = 0;
    for (const bool maximised : {false, true}) {
        if (maximised)
            sub->showMaximized();
        WindowTest::PumpEvents(20);
        const QString state = maximised ? QStringLiteral("maximised") : QStringLiteral("as opened");
        for (const QSize layout : UVLInfoModulesSweepLayouts) {
            const int cells = layout.width() * layout.height();
            for (qsizetype first = 0; first < Kinds.size(); first += cells) {
                Show(*Page(layout, first));
                const QString name = QStringLiteral("%1-%2x%3-%4")
                                         .arg(maximised ? QStringLiteral("max") : QStringLiteral("opened"))
                                         .arg(layout.width())
                                         .arg(layout.height())
                                         .arg(first / cells + 1);
                Grab(Info, name);
                for (const QString &f : WindowSweep::OutOfSightFindings(Info))
                    Findings << QStringLiteral("%1, %2, %3: ").arg(Screen(), state, name) + f;
                for (int x = 0; x < layout.width(); ++x)
                    for (int y = 0; y < layout.height(); ++y) {
                        TInfoWindowModule *module = Info->Settings()->ModuleAt(x, y);
                        if (!module)
                            continue;
                        ++tiles;
                        TInfoWindowTile *tile = Info->Tile(x, y);
                        const QString where = QStringLiteral("%1, %2, %3x%4, \"%5\" (%6x%7)")
                                                  .arg(Screen(), state)
                                                  .arg(layout.width())
                                                  .arg(layout.height())
                                                  .arg(module->Name)
                                                  .arg(tile->width())
                                                  .arg(tile->height());
                        for (const QString &f : WindowSweep::CutTextFindings(tile))
                            Findings << where + QStringLiteral(": ") + f;
                        if (TfrInfoWindowModuleHeader *header = Info->Header(x, y))
                            Findings << UVLInfoModulesSweepHeaderFindings(header, module->Name, where);
                        else
                            Findings << where + QStringLiteral(": the tile has no header");
                        // Checking a grid pumps events, and a module may build its grids anew meanwhile:
                        // each grid is held by a guard, and if one went, the tile's grids are checked again.
                        bool whole = false;
                        for (int round = 0; round < 3 && !whole; ++round) {
                            QList<QPointer<QWidget>> grids;
                            for (QWidget *w : tile->findChildren<QWidget *>())
                                if (dynamic_cast<IInfoTileTextsOwner *>(w))
                                    grids << w;
                            QStringList found;
                            whole = true;
                            for (const QPointer<QWidget> &w : grids) {
                                if (!w)
                                    whole = false;
                                else if (w->isVisible())
                                    found << UVLInfoModulesSweepGridFindings(*dynamic_cast<IInfoTileTextsOwner *>(w.data()), where);
                            }
                            if (whole)
                                Findings << found;
                        }
                        if (!whole)
                            Findings << where + QStringLiteral(": its grids were built anew during every check");
                    }
            }
        }
    }
    // Each kind once in each layout, in both states of the window.
    EXPECT_EQ(tiles, 2 * int(std::size(UVLInfoModulesSweepLayouts)) * int(Kinds.size()));
    Report();
}

// The settings card, with eight modules of long names on a page of a long name, lies within the
// main window's area in every layout of the page, as it opens, once a person adds a ninth module
// of a long name and maximised: its buttons whole, each module's settings whole, the list's
// entries and the page's tab whole or shortened with "…" and told whole as their tooltips.
TEST_P(InfoModulesSweep, TheSettingsCardLiesWithinTheScreen)
{
    ASSERT_TRUE(Info);
    ASSERT_GE(Kinds.size(), 9);
    const QString added = QStringLiteral("Остатки на валютных вкладах и картах семьи");
    for (const QSize layout : UVLInfoModulesSweepLayouts) {
        Show(*Page(layout, 0, 8));
        TfrmGenericMDIDlg *card = Info->OpenSettingsCard();
        ASSERT_TRUE(card);
        WindowTest::PumpEvents(20);
        auto *multi = card->findChild<TfrMultiPageSettings *>(QStringLiteral("frModules"));
        ASSERT_TRUE(multi);
        ASSERT_EQ(multi->PageCount(), 8);
        QMdiSubWindow *sub = card->SubWindow();
        ASSERT_TRUE(sub && sub->mdiArea());
        const QRect area = sub->mdiArea()->viewport()->rect();
        const QString page = QStringLiteral("%1, %2x%3").arg(Screen()).arg(layout.width()).arg(layout.height());
        // Each module's settings in turn, as a person goes through them.
        const auto check = [&](const QString &state) {
            for (int i = -1; i < multi->PageCount(); ++i) {
                if (i >= 0)
                    multi->SetSelectedIndex(i);
                WindowTest::PumpEvents(10);
                const QString where =
                    QStringLiteral("%1, %2, %3").arg(page, state, i < 0 ? QStringLiteral("opened") : multi->lbPages->item(i)->text());
                if (!sub->isMaximized() && !area.contains(sub->geometry()))
                    Findings << QStringLiteral("%1: the card (%2,%3 %4x%5) lies beyond the area of %6x%7")
                                    .arg(where)
                                    .arg(sub->x())
                                    .arg(sub->y())
                                    .arg(sub->width())
                                    .arg(sub->height())
                                    .arg(area.width())
                                    .arg(area.height());
                for (QPushButton *button : {card->btnOK, card->btnCancel}) {
                    const QRect place(button->mapTo(sub->mdiArea()->viewport(), QPoint()), button->size());
                    if (!button->isVisible() || !area.contains(place))
                        Findings << QStringLiteral("%1: \"%2\" lies off the area").arg(where, button->text());
                }
                for (const QString &f : WindowSweep::CutFieldFindings(card) + WindowSweep::CutTextFindings(card) +
                                    WindowSweep::OutOfSightFindings(card))
                    Findings << where + QStringLiteral(": ") + f;
                Findings << ChartSweep::CutListEntryFindings(multi->lbPages, where);
            }
            Findings.removeDuplicates();
        };
        check(QStringLiteral("as opened"));
        Grab(sub, QStringLiteral("settings-card-%1x%2").arg(layout.width()).arg(layout.height()));
        // A ninth module of a long name, added as a person adds one: its name typed, its kind chosen.
        ModalPoll.stop();
        {
            WindowTest::TDialogAnswerer answers;
            answers.Then([&](QWidget *w) {
                auto *dlg = dynamic_cast<TfrmInfoWindowModuleEditDlg *>(w);
                if (!dlg) {
                    ADD_FAILURE() << "the card asks " << w->windowTitle().toStdString() << " for a new module";
                    WindowTest::TDialogAnswerer::CloseDialog(w);
                    return;
                }
                FillEditor(dlg->edName, added);
                dlg->Editing()->SetAttrValue(QStringLiteral("ModuleType"), Kinds.first().second);
                WindowTest::PumpEvents();
                WindowTest::PostClick(dlg->btnOk);
            });
            dynamic_cast<TfrmInfoWindowSettingsCard *>(card)->aAddModule->trigger();
            WindowTest::PumpEvents(20);
            EXPECT_TRUE(answers.AllAnswered()) << "the card asks no name of a new module";
        }
        ModalPoll.start();
        EXPECT_EQ(multi->PageCount(), 9);
        check(QStringLiteral("a module added"));
        Grab(sub, QStringLiteral("settings-card-%1x%2-added").arg(layout.width()).arg(layout.height()));
        sub->showMaximized();
        WindowTest::PumpEvents(20);
        check(QStringLiteral("maximised"));
        Grab(sub, QStringLiteral("settings-card-%1x%2-maximised").arg(layout.width()).arg(layout.height()));
        // The area hands a closed maximised window's state on to the next.
        sub->showNormal();
        WindowTest::PumpEvents();
        card->ForceClose();
        WindowTest::PumpEvents();
    }
    Report();
}

// The settings card gives its module list the room the card has: with no module yet its list
// keeps a readable width and its tool bar's buttons all within reach, and with three modules of
// long names it shows them whole rather than shortened beside an empty pane.
TEST_P(InfoModulesSweep, TheSettingsCardGivesItsModuleListTheRoomItHas)
{
    ASSERT_TRUE(Info);
    for (const int modules : {0, 3}) {
        Show(*Page({2, 2}, 0, modules));
        TfrmGenericMDIDlg *card = Info->OpenSettingsCard();
        ASSERT_TRUE(card);
        WindowTest::PumpEvents(20);
        const QString where = QStringLiteral("%1, %2 modules: ").arg(Screen()).arg(modules);
        for (const QString &f : WindowSweep::SqueezedListFindings(card) + WindowSweep::HiddenOnToolBarFindings(card) +
                                    WindowSweep::CutFieldFindings(card) + WindowSweep::CutTextFindings(card) +
                                    WindowSweep::OutOfSightFindings(card))
            Findings << where + f;
        Grab(card->SubWindow(), QStringLiteral("settings-card-%1-modules").arg(modules));
        card->ForceClose();
        WindowTest::PumpEvents();
    }
    Report();
}

// The downloaded rates are reviewed in a window of a fixed size, as the download's own.
TEST_P(InfoModulesSweep, TheDownloadedRatesWindowHasAFixedBorder)
{
    TfrmUnique *review = nullptr;
    GetFormManager().OpenForm(QStringLiteral("MoneyTypeRatesSaveDlg"), QString(), nullptr, &review);
    ASSERT_TRUE(review);
    WindowTest::PumpEvents(20);
    QMdiSubWindow *sub = review->SubWindow();
    ASSERT_TRUE(sub);
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowMaximizeButtonHint)) << "the window has a maximize box";
    EXPECT_EQ(sub->minimumSize(), sub->maximumSize()) << "the window can be resized";
    Report();
}

INSTANTIATE_TEST_SUITE_P(Screens, InfoModulesSweep, ::testing::Values(QSize(1280, 800), QSize(1024, 700)),
                         &TMainWindowOnScreenTest::ScreenName);
