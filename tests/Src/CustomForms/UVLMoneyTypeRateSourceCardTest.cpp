// The rate-source list and card on a real database, offscreen.
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "../Utils/RateServiceTestEnv.h"
#include "UDBDateEdit.h"
#include "UDBEditorFixedStates.h"
#include "UDBEditors.h"
#include "UKDBGrid.h"
#include "UKList.h"
#include "UKUtil.h"
#include "UVLDM.h"
#include "UVLMoneyTypeRateSource.h"
#include "UVLMoneyTypeRateSourceCard.h"
#include "UVLMoneyTypeRateSourceList.h"
#include "WindowTestSupport.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

// Fixture with two stored sources that differ in update kind: Cb takes mtrukLastRates and Ecb
// mtrukSinceLastUpdate, so a test can start from either side of the rule that switches the
// interval. Errors raised by the forms are collected in caught and fail the test in TearDown.
class RateSourceFormsTest : public TRateServiceTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        TRateServiceTest::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so its failure has to be
        // checked here; going on would create sources without a prepared database.
        if (HasFatalFailure())
            return;
        Cb = NewSource("CB", mtrukLastRates, "Центральный банк");
        Ecb = NewSource("ECB", mtrukSinceLastUpdate, "Европейский банк");
        dm = std::make_unique<TDM>();
        caught = std::make_unique<TCaughtExceptions>();
        ShowMdiHost(900, 700);
        RegisterMoneyTypeRateSourceList(manager);
        RegisterProgramForms({"MoneyTypeRateSourceCard"});
    }
    void TearDown() override
    {
        // Forms go first, while the data module still exists. caught is read before it is reset,
        // and it is null when SetUp returned early.
        CloseAllForms();
        if (caught) {
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        }
        caught.reset();
        dm.reset();
        TRateServiceTest::TearDown();
    }

    TId Cb = 0, Ecb = 0;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
};

TEST_F(RateSourceFormsTest, TheListShowsTheSourcesAndOffersNeitherNewNorCopy)
{
    TfrmMoneyTypeRateSourceList *list = nullptr;
    manager.OpenForm(QStringLiteral("MoneyTypeRateSourceList"), QString(), nullptr, list);
    PumpEvents();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->aAdd->isVisible());
    EXPECT_FALSE(list->aCopy->isVisible());
    EXPECT_FALSE(list->aAdd->isEnabled());
    EXPECT_FALSE(list->aCopy->isEnabled());
    EXPECT_TRUE(list->aEdit->isVisible());
    EXPECT_TRUE(list->aEdit->isEnabled());
    QStringList columns;
    for (int i = 0; i < list->ugItems->ColumnCount(); ++i)
        if (list->ugItems->Column(i)->Visible())
            columns << list->ugItems->Column(i)->FieldName();
    EXPECT_EQ(columns, (QStringList{"Name", "Code", "LastUpdated", "UpdateKind", "UpdateInterval"}));
    // By name.
    QAbstractItemModel *m = list->ugItems->model();
    ASSERT_EQ(m->rowCount(), 2);
    // Model indexes take a column's section, not its place in the visible list, so both sections
    // are looked up by field name.
    const int name = FindGridColumn(list->ugItems, "Name")->Section();
    const int kind = FindGridColumn(list->ugItems, "UpdateKind")->Section();
    // Ordering by name puts "Европейский банк" in row 0 although it was created second, because Е
    // precedes Ц. Row 1 is therefore the CB source, which the edit step below opens.
    EXPECT_EQ(m->index(0, name).data().toString(), "Европейский банк");
    EXPECT_EQ(m->index(0, kind).data().toString(), "С последнего обновления");
    EXPECT_EQ(m->index(1, kind).data().toString(), "Курсы на сегодня");
    Shot(list, "rate-source-list.png");

    // Editing a row opens its card.
    list->ugItems->setCurrentIndex(m->index(1, name));
    list->aEdit->trigger();
    PumpEvents();
    const QList<TfrmUnique *> cards = manager.FindInstances(QStringLiteral("MoneyTypeRateSourceCard"), IdToStr(Cb));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(qobject_cast<TfrmMoneyTypeRateSourceCard *>(cards[0])->edCode->text(), "CB");
}

// Walks the rule both ways: CB starts with the interval disabled and has it enabled by a change of
// kind, ECB starts with it enabled and is switched back. The bold font of the interval's label has
// to follow the same switch.
TEST_F(RateSourceFormsTest, TheIntervalCountsOnlyForADownloadSinceTheLastUpdate)
{
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(manager, QStringLiteral("MoneyTypeRateSourceCard"), Cb, nullptr, &card);
    PumpEvents();
    auto *c = qobject_cast<TfrmMoneyTypeRateSourceCard *>(card);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->edName->text(), "Центральный банк");
    EXPECT_EQ(c->edUpdateKind->text(), "Курсы на сегодня");
    EXPECT_EQ(c->edLastUpdated->CalendarHints.size(), 4);
    for (const auto &[label, text] : {std::pair{c->lblName, "Название:"}, {c->lblCode, "Код:"},
                                      {c->lblUpdateKind, "Загружать:"}, {c->lblUpdateInterval, "Интервал, дней:"},
                                      {c->lblLastUpdated, "Курсы обновлены:"}})
        EXPECT_EQ(label->text(), QString::fromUtf8(text));
    EXPECT_FALSE(c->edUpdateInterval->isEnabled());
    EXPECT_FALSE(c->lblUpdateInterval->font().bold());

    c->codCardData->Edit();
    // The kind is changed through the dataset with no Post yet, so the interval has to react to
    // the field change itself and not wait for the save.
    c->codCardData->FieldByName("UpdateKind")->SetValue(qint32(mtrukSinceLastUpdate));
    PumpEvents();
    EXPECT_TRUE(c->edUpdateInterval->isEnabled());
    EXPECT_TRUE(c->lblUpdateInterval->font().bold());
    EXPECT_EQ(c->edUpdateKind->text(), "С последнего обновления");
    c->codCardData->FieldByName("UpdateInterval")->SetValue(3);
    c->codCardData->FieldByName("LastUpdated")->SetValue(EncodeDate(2026, 1, 4));
    c->codCardData->Post();
    Shot(c, "rate-source-card.png");

    c->btnOK->click();
    PumpEvents();
    EXPECT_TRUE(manager.FindInstances(QStringLiteral("MoneyTypeRateSourceCard"), IdToStr(Cb)).isEmpty());
    // The click on OK has closed the card, so c is not used again until it is reassigned, and the
    // results are read with SQL. The 1 is the stored number of mtrukSinceLastUpdate.
    EXPECT_EQ(Cell("SELECT UpdateKind FROM MoneyTypeRateSource WHERE Id = ?", {Cb}).AsInteger(), 1);
    EXPECT_EQ(Cell("SELECT UpdateInterval FROM MoneyTypeRateSource WHERE Id = ?", {Cb}).AsInteger(), 3);
    EXPECT_EQ(Cell("SELECT LastUpdated FROM MoneyTypeRateSource WHERE Id = ?", {Cb}).AsDateTime().Value,
              EncodeDate(2026, 1, 4).Value);

    // Back to today's rates: the interval goes grey again.
    TfrmCard::OpenCard(manager, QStringLiteral("MoneyTypeRateSourceCard"), Ecb, nullptr, &card);
    PumpEvents();
    c = qobject_cast<TfrmMoneyTypeRateSourceCard *>(card);
    ASSERT_NE(c, nullptr);
    // ECB was stored with mtrukSinceLastUpdate, so its interval is enabled as the card opens,
    // before a field is touched.
    EXPECT_TRUE(c->edUpdateInterval->isEnabled());
    c->codCardData->Edit();
    c->codCardData->FieldByName("UpdateKind")->SetValue(qint32(mtrukLastRates));
    PumpEvents();
    EXPECT_FALSE(c->edUpdateInterval->isEnabled());
    EXPECT_FALSE(c->lblUpdateInterval->font().bold());
}

} // namespace
