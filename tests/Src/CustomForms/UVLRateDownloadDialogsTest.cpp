// The rate download and review dialogs on a real database, against a stub of
// the rate service and its pages, offscreen.
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "../Utils/RateServiceTestEnv.h"
#include "UDBDateEdit.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKCoatedDataSet.h"
#include "UKDBGrid.h"
#include "UKFormSettings.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKSysUtils.h"
#include "UVLDM.h"
#include "UVLDownloadMoneyTypeRatesDlg.h"
#include "UVLMoneyType.h"
#include "UKBalloonHint.h"
#include "UVLMoneyTypeRateSource.h"
#include "UVLMoneyTypeRatesSaveDlg.h"
#include "WindowTestSupport.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

// Answers every message box with its first button and keeps its text; other
// modal windows (the progress window) are left to themselves.
class TMessageBoxAnswerer : public QObject
{
public:
    // A modal message box blocks the code that opened it, but its own event loop still runs
    // timers, so a timer polling every 10 ms can find the box and click it from inside.
    TMessageBoxAnswerer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The box stays the active modal window for a while after the click; m_last keeps it
            // from being recorded and clicked twice.
            if (!box || !box->isVisible() || box == m_last)
                return;
            m_last = box;
            Texts.append(box->text());
            box->buttons().value(0)->click();
        });
        m_timer.start();
    }
    QStringList Texts;

private:
    QTimer m_timer;
    // A QPointer turns null when the box is destroyed, so a later box at the same address is not
    // taken for the one already answered.
    QPointer<QMessageBox> m_last;
};

// Fixture for the rate dialogs: four money types, two rate sources, a window host and a collector
// of exceptions. Errors raised inside event handlers end up in caught->Messages, where the tests
// compare their texts.
class RateDialogsTest : public TRateServiceTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        TRateServiceTest::SetUp();
        if (HasFatalFailure())
            return;
        // Created in an order that differs from the order of their names.
        Rub = NewMoneyType("Рубль", "RUB");
        Eur = NewMoneyType("Евро", "EUR");
        Usd = NewMoneyType("Доллар", "USD");
        Gbp = NewMoneyType("Фунт", "GBP");
        Cb = NewSource("CB", mtrukLastRates, "Центральный банк");
        Other = NewSource("OTHER", mtrukLastRates, "Другой банк");
        // As the start-up wires it: saves reach the data module's lists.
        notifier = TStoredObjectSaveNotifier::Create(Storage);
        // Built after the money types and sources are stored and after the notifier exists, so
        // that its lists start with these rows and hear of later saves.
        dm = std::make_unique<TDM>();
        caught = std::make_unique<TCaughtExceptions>();
        ShowMdiHost(900, 700);
        RegisterProgramForms({"DownloadMoneyTypeRatesDlg", "MoneyTypeRatesSaveDlg"});
    }
    void TearDown() override
    {
        // Taken down against the order of SetUp: the forms go first, while the data module and the
        // database they work with are still there, and the base test comes last.
        CloseAllForms();
        caught.reset();
        dm.reset();
        TRateServiceTest::TearDown();
    }

    // Opens the download dialog and turns the proxy off, so that requests go straight to the stub
    // whatever proxy mode the dialog starts with. A test of the stored proxy mode must therefore
    // open the dialog itself.
    TfrmDownloadMoneyTypeRatesDlg *OpenDownload()
    {
        TfrmDownloadMoneyTypeRatesDlg *dlg = nullptr;
        manager.OpenForm(QStringLiteral("DownloadMoneyTypeRatesDlg"), QString(), nullptr, dlg);
        PumpEvents();
        if (dlg)
            dlg->Request()->ProxyParams()->Mode = ipmNone;
        return dlg;
    }
    // Changes one field the way an editor does, through edit and post, so that the dialog reacts
    // as it does to a user and its Request() can be read right after.
    static void SetField(TCoatedDataSet *ds, const QString &field, const TVariant &value)
    {
        ds->Edit();
        ds->FieldByName(field)->SetValue(value);
        ds->Post();
    }
    // The review window if exactly one is open; null stands for none as well as for several.
    TfrmMoneyTypeRatesSaveDlg *Review()
    {
        const QList<TfrmUnique *> open = manager.FindInstances(QStringLiteral("MoneyTypeRatesSaveDlg"), QString());
        return open.size() == 1 ? qobject_cast<TfrmMoneyTypeRatesSaveDlg *>(open.first()) : nullptr;
    }
    // The grid's rows as "date buy sell rate mark".
    static QStringList GridRows(TDBGrid *grid)
    {
        QStringList rows;
        QAbstractItemModel *m = grid->model();
        const QStringList fields{"RateDate", "BuyMoneyType", "SellMoneyType", "Rate"};
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            // Columns are found by field name, so the result does not depend on their order in the
            // grid.
            for (const QString &f : fields)
                cells << m->index(r, FindGridColumn(grid, f)->Section()).data().toString();
            // The mark sits in the "Id" column as a check state, not as text, so it is read by its
            // own role and written as + or -.
            const QModelIndex mark = m->index(r, FindGridColumn(grid, "Id")->Section());
            cells << (mark.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? "+" : "-");
            rows << cells.join(' ');
        }
        return rows;
    }
    static void ClickCell(TDBGrid *grid, int row, const QString &field)
    {
        const QModelIndex index = grid->model()->index(row, FindGridColumn(grid, field)->Section());
        const QPoint at = grid->visualRect(index).center();
        // Events go straight to the viewport, the widget of an item view that receives the mouse.
        // On release the set of buttons still held is empty, as Qt reports it for a real click.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &e);
        }
    }

    TId Rub = 0, Eur = 0, Usd = 0, Gbp = 0, Cb = 0, Other = 0;
    TStoredObjectSaveNotifierPtr notifier;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
};

// The whole path: choose a source and a period, download, unmark one rate in the review window and
// save the rest. The last checks look at the tables, where the unmarked rate must have left no
// trace.
TEST_F(RateDialogsTest, DownloadReviewUnmarkAndSaveTheMarkedRates)
{
    const TDateTime d1 = EncodeDate(2026, 1, 4), d2 = EncodeDate(2026, 1, 5);
    // Stored the other way round: the download updates it.
    TMoneyTypeRate stored;
    stored.SetAttrValue("RateDate", d1);
    stored.SetAttrValue("BuyMoneyType", Rub);
    stored.SetAttrValue("SellMoneyType", Usd);
    // 0.0125 is 1/80: dollars for one ruble, while the page below quotes rubles for one dollar.
    stored.SetAttrValue("Rate", 0.0125);
    stored.Save();
    // JPY has no money type in the database, so its quote gives no row in the review. GBP is the
    // opposite case: a money type without a quote on either day, which puts it on the tab of
    // unmatched codes.
    Pages["20260104"] = Cp1251Page("<pre>Курсы на 04.01.2026:\nUSD|1|90,5;EUR|1|99;JPY|100|60;</pre>");
    Pages["20260105"] = Cp1251Page("<pre>Курсы на 05.01.2026:\nUSD|1|91;</pre>");

    TfrmDownloadMoneyTypeRatesDlg *dlg = OpenDownload();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Загрузка курсов валют");
    EXPECT_EQ(dlg->btnOK->text(), "Загрузить");
    EXPECT_EQ(dlg->gbPeriod->title(), " Период загрузки ");
    EXPECT_EQ(dlg->edDateFrom->CalendarHints.size(), 4);
    EXPECT_EQ(dlg->edInterval->MinValue, 1);
    EXPECT_EQ(dlg->edSource->StoredButtons()->Count(), 1);
    // "Настройки..." stands at the left of the button row.
    EXPECT_LT(dlg->btnSettings->mapTo(dlg, QPoint()).x(), dlg->btnOK->mapTo(dlg, QPoint()).x());
    // Equal minimum and maximum sizes mean that the dialog cannot be resized.
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());

    // The source comes before the dates because choosing it fills the period, here with today and
    // an interval of 1. Dates set earlier would be overwritten.
    SetField(dlg->codRequest, "Source", Cb);
    EXPECT_EQ(dlg->edSource->text(), "Центральный банк");
    EXPECT_EQ(dlg->Request()->DateFrom.Value, Date().Value);
    EXPECT_EQ(dlg->Request()->Interval, 1);
    SetField(dlg->codRequest, "DateFrom", d1);
    SetField(dlg->codRequest, "DateTo", d2);
    EXPECT_EQ(dlg->edDateFrom->text(), "04.01.2026");
    Shot(dlg, "download-rates-dlg.png");

    dlg->btnOK->click();
    // The download finishes only while events are processed, so the review window is waited for.
    // If it does not come in 30 seconds, the collected exceptions are printed as the likely
    // reason.
    ASSERT_TRUE(WaitUntil([&] { return Review() != nullptr; }, 30000)) << caught->Messages.join("; ").toStdString();
    PumpEvents();
    EXPECT_TRUE(manager.FindInstances(QStringLiteral("DownloadMoneyTypeRatesDlg"), QString()).isEmpty());
    TfrmMoneyTypeRatesSaveDlg *review = Review();
    EXPECT_EQ(review->windowTitle(), "Загруженные курсы");
    EXPECT_EQ(review->btnOK->text(), "Сохранить");
    EXPECT_EQ(review->pcRates->tabText(0), "Загруженные курсы");
    EXPECT_EQ(review->pcRates->tabText(1), "Нераспознанные коды");
    // Sorted by what is bought, what is sold and the day; every row marked.
    EXPECT_EQ(GridRows(review->ugRates), (QStringList{"04.01.2026 Доллар Рубль 90,5000 +",
                                                      "05.01.2026 Доллар Рубль 91,0000 +",
                                                      "04.01.2026 Евро Рубль 99,0000 +"}));
    EXPECT_EQ(review->memUnmatched->toPlainText(), "GBP - Фунт");
    EXPECT_TRUE(review->memUnmatched->isReadOnly());
    const int markSection = FindGridColumn(review->ugRates, "Id")->Section();
    EXPECT_TRUE(review->ugRates->model()->headerData(markSection, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty());
    // The header of the mark column carries an icon in place of a caption.
    EXPECT_FALSE(review->ugRates->model()->headerData(markSection, Qt::Horizontal, Qt::DecorationRole).isNull());
    Shot(review, "rates-save-dlg.png");
    review->pcRates->setCurrentIndex(1);
    Shot(review, "rates-save-dlg-unmatched.png");
    review->pcRates->setCurrentIndex(0);

    // A click anywhere in the mark's cell toggles it, Space toggles it back; other cells do not.
    ClickCell(review->ugRates, 2, "Id");
    ClickCell(review->ugRates, 2, "Rate");
    // The grid shows the rates sorted, so a row number is no index into Rates(). The item in the
    // third row is asked for its own index first.
    EXPECT_FALSE(review->Rates()->Marked(review->ccdRates->Collection()->GetItem(2)->Index()));
    review->ugRates->setFocus();
    review->ugRates->setCurrentIndex(review->ugRates->model()->index(2, markSection));
    QTest::keyClick(review->ugRates, Qt::Key_Space);
    EXPECT_TRUE(GridRows(review->ugRates).at(2).endsWith('+'));
    // The second row is the dollar rate of 5 January, the one that must not be saved.
    ClickCell(review->ugRates, 1, "Id");
    EXPECT_TRUE(GridRows(review->ugRates).at(1).endsWith('-'));

    review->btnOK->click();
    PumpEvents();
    EXPECT_EQ(Review(), nullptr);
    EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
    // The stored rate updated, the new EUR rate added, the unmarked day left out.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTypeRate").AsInteger(), 2);
    // The stored row keeps its direction, so the downloaded 90,5 rubles for a dollar is written to
    // it as 1 / 90.5, about 0.01105 dollars for a ruble.
    EXPECT_NEAR(Cell("SELECT Rate FROM MoneyTypeRate WHERE Id = ?", {stored.Id()}).AsDouble(), 1 / 90.5, 1e-12);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTypeRate WHERE RateDate = ?", {d2}).AsInteger(), 0);
    // The only rate of 5 January was unmarked, so the source counts as updated up to 4 January
    // although the later day was downloaded too.
    EXPECT_EQ(Cell("SELECT LastUpdated FROM MoneyTypeRateSource WHERE Id = ?", {Cb}).AsDateTime().Value, d1.Value);
}

// Two ways to fail: the service answers with an error, and the request is incomplete before
// anything is sent. In both the dialog stays open and no review window appears.
TEST_F(RateDialogsTest, AFailedDownloadShowsItsErrorAndKeepsTheDialogOpen)
{
    TfrmDownloadMoneyTypeRatesDlg *dlg = OpenDownload();
    ASSERT_NE(dlg, nullptr);
    SetField(dlg->codRequest, "Source", Other);
    dlg->btnOK->click();
    ASSERT_TRUE(WaitUntil([&] { return !caught->Messages.isEmpty(); }, 30000));
    EXPECT_EQ(caught->Messages, QStringList{"Ошибка при обращении серверу. Код ошибки: 404"});
    // Emptied so that the next comparison sees the messages of the second attempt alone.
    caught->Messages.clear();
    PumpEvents();
    EXPECT_EQ(manager.FindInstances(QStringLiteral("DownloadMoneyTypeRatesDlg"), QString()).size(), 1);
    EXPECT_EQ(Review(), nullptr);

    // Nothing chosen: the request names what is missing and nothing is asked of the service.
    SetField(dlg->codRequest, "Source", TVariant::Null());
    const qsizetype asked = Stub.Requests.size();
    dlg->btnOK->click();
    // The longer pause gives a request that should not have been sent time to reach the stub, so
    // the unchanged count below means something.
    PumpEvents(200);
    EXPECT_EQ(caught->Messages, QStringList{"Operation aborted"}) << "the silent abort only";
    EXPECT_TRUE(dlg->bhError->isVisible()) << "the source's field is pointed at";
    EXPECT_EQ(dlg->bhError->lblText->text(), "Требуется указать значение поля");
    EXPECT_EQ(dlg->focusWidget(), dlg->edSource);
    EXPECT_EQ(Stub.Requests.size(), asked);
    EXPECT_EQ(Review(), nullptr);
}

// No network here: the rate service under a name nobody resolves. The download and the
// refresh of the sources both tell it in Russian, libcurl's words after it.
TEST_F(RateDialogsTest, AnUnreachableServiceIsToldInRussian)
{
    TInternetSettings s = GetInternetSettings();
    // The .invalid domain is reserved for names that do not exist, so the lookup fails on a
    // machine with a network as well.
    s.ServiceUrl = QStringLiteral("https://services.quorvane.invalid");
    SetInternetSettings(s);
    const QString told = "Не удалось соединиться с сервером \"services.quorvane.invalid\": его адрес не найден. "
                         "Проверьте подключение к интернету.\r\nCould not resolve host: services.quorvane.invalid";
    TfrmDownloadMoneyTypeRatesDlg *dlg = OpenDownload();
    ASSERT_NE(dlg, nullptr);
    SetField(dlg->codRequest, "Source", Cb);
    dlg->btnOK->click();
    ASSERT_TRUE(WaitUntil([&] { return !caught->Messages.isEmpty(); }, 30000));
    EXPECT_EQ(caught->Messages, QStringList{told});
    caught->Messages.clear();
    PumpEvents();
    EXPECT_EQ(Review(), nullptr);

    try {
        // The refresh runs inside Click and throws to its caller, unlike the download, whose error
        // arrives later through the event loop. Hence the try block here and the wait above.
        dlg->btnRefreshSources->Click();
        ADD_FAILURE() << "the refresh of the sources reached the service";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), told);
    }
    EXPECT_TRUE(Stub.Requests.isEmpty());
}

TEST_F(RateDialogsTest, TheSourceButtonRefreshesTheListAndTellsWhatChanged)
{
    // The service knows CB and ECB while the table holds CB and OTHER. The first refresh therefore
    // adds one source and removes one, and the second finds nothing to change.
    SourcesAnswer = THttpStubServer::ServiceAnswer(
        {{"codes", ZeroList({"CB", "ECB"})}, {"names", ZeroList({"Центральный банк", "Европейский банк"})}});
    TfrmDownloadMoneyTypeRatesDlg *dlg = OpenDownload();
    ASSERT_NE(dlg, nullptr);
    // Must exist before the first click, because the message box of the refresh would otherwise
    // wait for an answer that does not come.
    TMessageBoxAnswerer answerer;
    dlg->btnRefreshSources->Click();
    PumpEvents();
    dlg->btnRefreshSources->Click();
    PumpEvents();
    EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
    EXPECT_EQ(answerer.Texts, (QStringList{"Список центров загрузки курсов валют обновлен.\r\nДобавлено: 1.\r\nУдалено: 1.",
                                           "Список центров загрузки курсов валют обновлен. Изменений нет."}));
    // The editor's list follows the table.
    SetField(dlg->codRequest, "Source", Cell("SELECT Id FROM MoneyTypeRateSource WHERE Code = 'ECB'"));
    EXPECT_EQ(dlg->edSource->text(), "Европейский банк");
}

TEST_F(RateDialogsTest, SourceAndProxyAreKeptForTheUserBetweenOpenings)
{
    AssociateFormSettings<TfrmDownloadMoneyTypeRatesDlg, TDownloadMoneyTypeRatesSettings>(manager);
    TfrmDownloadMoneyTypeRatesDlg *dlg = OpenDownload();
    ASSERT_NE(dlg, nullptr);
    SetField(dlg->codRequest, "Source", Cb);
    SetField(dlg->codRequest, "DateFrom", EncodeDate(2026, 1, 4));
    TInternetProxyParams *proxy = dlg->Request()->ProxyParams();
    proxy->SetAttrValue("Mode", qint32(ipmManual));
    proxy->SetAttrValue("Address", "proxy.example");
    proxy->SetAttrValue("Port", "3128");
    // The dialog is left with Cancel, so the source and the proxy have to be kept without a
    // download.
    dlg->btnCancel->click();
    PumpEvents();
    ASSERT_TRUE(manager.FindInstances(QStringLiteral("DownloadMoneyTypeRatesDlg"), QString()).isEmpty());

    // Opened directly and not through OpenDownload, which would set the proxy mode to none and
    // hide the restored one.
    TfrmDownloadMoneyTypeRatesDlg *again = nullptr;
    manager.OpenForm(QStringLiteral("DownloadMoneyTypeRatesDlg"), QString(), nullptr, again);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Request()->Source, Cb);
    // The dates come from the source again.
    EXPECT_EQ(again->Request()->DateFrom.Value, Date().Value);
    EXPECT_EQ(again->Request()->ProxyParams()->Mode, ipmManual);
    EXPECT_EQ(again->Request()->ProxyParams()->Address, "proxy.example");
    EXPECT_EQ(again->Request()->ProxyParams()->Port, "3128");
    again->btnCancel->click();
    PumpEvents();

    // A source that is gone is no choice.
    Exec("DELETE FROM MoneyTypeRateSource WHERE Id = ?", {Cb});
    manager.OpenForm(QStringLiteral("DownloadMoneyTypeRatesDlg"), QString(), nullptr, again);
    ASSERT_NE(again, nullptr);
    // The remembered id no longer has a row, so the source comes back empty, while the proxy
    // settings are restored as before.
    EXPECT_TRUE(again->Request()->IsAttrNull("Source"));
    EXPECT_EQ(again->Request()->ProxyParams()->Mode, ipmManual);
}

// The review window opened without a download, on a single rate between two currencies that have
// no money type. No row can be made of it, so the grid is empty and the four money types are
// listed as unmatched.
TEST_F(RateDialogsTest, AReviewOfUnknownCurrenciesIsEmptyAndListsEveryMoneyType)
{
    TSourceRates rows;
    rows.append({"JPY", "CNY", EncodeDate(2026, 1, 4), 20});
    // The window gets its rates by parameter, together with the id of the source they came from.
    // The parameter is built from the address of rows, which lives until the end of the test.
    manager.OpenForm(QStringLiteral("MoneyTypeRatesSaveDlg"), QString(), nullptr, nullptr,
                     {TVariant(IInterfacePtr(std::make_shared<TSourceRatesParam>(&rows))), TVariant(Cb)});
    PumpEvents();
    TfrmMoneyTypeRatesSaveDlg *review = Review();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->ugRates->model()->rowCount(), 0);
    // In the order of the data module's list: by name.
    EXPECT_EQ(review->memUnmatched->toPlainText(), "USD - Доллар\nEUR - Евро\nRUB - Рубль\nGBP - Фунт");
    // OK with nothing to save adds no rate, and the source keeps its empty update date: it does
    // not count as updated when no rate was taken from it.
    review->btnOK->click();
    PumpEvents();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTypeRate").AsInteger(), 0);
    EXPECT_TRUE(Cell("SELECT LastUpdated FROM MoneyTypeRateSource WHERE Id = ?", {Cb}).IsNull());
}

} // namespace
