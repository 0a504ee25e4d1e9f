/*
 * Drives a TObjectSelectList through a live window host and a test database. The fixture binds two
 * entries of the list, over one shared data source, to the two text fields of a filter object. A
 * pick therefore travels from a list window through its entry into the filter, and a value put
 * into the filter shows up again as the entry's ids and names. SetUp brings up the host, the list
 * registration and the open data set before it binds the entries, and TearDown drops the panel
 * before the forms and the database.
 */
#include "UKObjectSelectList.h"

#include "CardTestClasses.h"
#include "EditorTestSupport.h"
#include "UKCoatedObjectRegistry.h"
#include "UKObjectDisplayCache.h"
#include "UKUtil.h"
#include "MdiTestHost.h"
#include "PaintedTextRecorder.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QMainWindow>
#include <QMap>
#include <QMdiArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace WindowTest;
using namespace CardTest;

namespace {

// Both fields keep a selection as text, the ids joined with semicolons; an empty string means that
// no ids are chosen.
class TOwnerFilter : public TCoatedObject
{
    K_COATED(TOwnerFilter, TCoatedObject)
public:
    QString Owners;
    QString Buyers;
    // The names given here are the ones the entries pass to SetName, which is how an entry finds
    // its field.
    static void Published(TPublisher<TOwnerFilter> &p)
    {
        p.Field("Owners", &TOwnerFilter::Owners);
        p.Field("Buyers", &TOwnerFilter::Buyers);
    }
};
const TCoatedClassRegistrar<TOwnerFilter> UKObjectSelectListTestRegFilter;

class SelectListTest : public ::testing::Test, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TCardTestDb>();
        // The owners entry sets no caption of its own, so its "Владельцы" comes from here.
        db->OwnerItem->RepositoryCaption = "Владельцы";
        db->OwnerItem->ObjectDisplayStr = "[Name]";
        // Added out of alphabetical order: ids[0] is Петров, ids[1] Иванов, ids[2] Сидоров. Sorted
        // names can then be told from the order of insertion.
        for (const char *name : {"Петров", "Иванов", "Сидоров"})
            ids << db->AddOwner(name);
        ShowMdiHost(900, 600);
        TListRegInfo list;
        list.Id = "OwnerList";
        list.FormClass = FormClassOf<TfrmList>();
        list.ItemClass = TCardOwner::StoredClass();
        list.OrderBy = "Name";
        // One registration under "OwnerList" yields the pick lists too, which is why the entries
        // can ask for "OwnerMultiPickList".
        list.RegisterWithPickLists(manager);

        panel = std::make_unique<QWidget>();
        panel->setObjectName("pnlFilter");
        auto *layout = new QVBoxLayout(panel.get());
        codFilter = new TCoatedObjDataSet(panel.get());
        // The data set works on the fixture's own filter member, so a test can read filter.Owners
        // directly to see what an entry wrote.
        codFilter->SetObject(&filter);
        dsFilter = new TDataSource(panel.get());
        dsFilter->SetDataSet(codFilter);
        codFilter->Open();
        osl = new TObjectSelectList(panel.get());
        osl->setObjectName("oslFilter");
        osl->SetFormManager(&manager);
        layout->addWidget(osl);
        owners = osl->Items().Add();
        owners->SetPickListRegInfoId("OwnerMultiPickList");
        owners->SetName("Owners");
        owners->SetDataSource(dsFilter);
        buyers = osl->Items().Add();
        buyers->SetCaption("Покупатели");
        // With bsmNone an entry without ids reads "Нет"; the owners entry, left in its default
        // mode, reads "Все".
        buyers->SetBlankSelectionMode(bsmNone);
        buyers->SetPickListRegInfoId("OwnerMultiPickList");
        buyers->SetName("Buyers");
        buyers->SetDataSource(dsFilter);
        // Notes the entry's name at each notice, so that a test can count the notices for one
        // entry.
        osl->OnChanged = [this](TObjectSelectList *, TObjectSelectListItem *item) { changed << item->Name(); };
        panel->resize(320, 140);
        panel->show();
        PumpEvents(20);
    }
    void TearDown() override
    {
        // The panel goes first, and with it the list bound to the filter; the database goes last,
        // as the open forms show its objects.
        panel.reset();
        CloseAllForms();
        db.reset();
    }
    // Finds the top of an entry by adding up the heights of those above it, each with a gap of one
    // pixel, and clicks three pixels below that. For index 1 the click lands at EntryHeight(entry
    // 0) + 1 + 3. No scroll offset is taken off, so the list has to stand at its top.
    void ClickEntry(int index)
    {
        int y = 0;
        for (int i = 0; i < index; ++i)
            y += osl->EntryHeight(osl->Items().Item(i), osl->viewport()->width()) + 1;
        const QPoint at(10, y + 3);
        QMouseEvent press(QEvent::MouseButtonPress, at, osl->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(osl->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, osl->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(osl->viewport(), &release);
        PumpEvents(20);
    }

    std::unique_ptr<TCardTestDb> db;
    TIdArray ids;
    TOwnerFilter filter;
    std::unique_ptr<QWidget> panel;
    TCoatedObjDataSet *codFilter = nullptr;
    TDataSource *dsFilter = nullptr;
    TObjectSelectList *osl = nullptr;
    TObjectSelectListItem *owners = nullptr;
    TObjectSelectListItem *buyers = nullptr;
    QStringList changed;
    TCaughtExceptions caught;
};

} // namespace

TEST_F(SelectListTest, TextsFieldAndNames)
{
    EXPECT_EQ(owners->Text(), "Владельцы:  Все");
    EXPECT_EQ(buyers->Text(), "Покупатели:  Нет");
    EXPECT_EQ(osl->Items().GetItemByName("Buyers"), buyers);
    EXPECT_EQ(osl->Items().FindItemByName("buyers"), nullptr) << "names are compared exactly";
    // Where Find answers null for a missing name, Get throws and quotes the name.
    try {
        osl->Items().GetItemByName("Sellers");
        FAIL();
    } catch (const EGUIException &e) {
        EXPECT_EQ(e.Message(), "Элемент с именем \"Sellers\" не найден");
    }

    // The field's ids show as sorted names.
    filter.SetAttrValue("Owners", IdsToText(ids));
    EXPECT_EQ(owners->SelectionPart(), "Иванов, Петров, Сидоров");
    // The ids come back in the field's own order, Петров first; sorting touches only the names
    // shown.
    EXPECT_EQ(owners->Ids(), ids);
    filter.SetAttrValue("Owners", "");
    EXPECT_TRUE(owners->Ids().isEmpty());
    EXPECT_EQ(owners->SelectionPart(), "Все");

    owners->SetIds({ids[0], ids[2]});
    owners->WriteToField();
    EXPECT_EQ(filter.Owners, IdToStr(ids[0]) + ";" + IdToStr(ids[2]));
    EXPECT_TRUE(changed.contains("Owners"));
}

// The selection text is moved past the bold caption by blanks in the list's regular font. If
// BlanksFor gave too few, the first chosen name would run into the caption.
TEST_F(SelectListTest, TheSelectionStartsAfterTheBoldCaption)
{
    QFont bold = osl->font();
    bold.setBold(true);
    // The captions differ in width because a number of blanks is whole: each width has to be
    // rounded up to the next blank, not down.
    for (const char *caption : {"Счета", "Организации и контакты", "Пользователи", "Покупатели"}) {
        buyers->SetCaption(caption);
        const int blanks = osl->BlanksFor(buyers);
        EXPECT_GE(osl->fontMetrics().horizontalAdvance(QString(blanks, ' ')),
                  QFontMetrics(bold).horizontalAdvance(buyers->CaptionPart()))
            << caption;
    }
}

TEST_F(SelectListTest, EachEntryPicksInItsOwnList)
{
    ClickEntry(0);
    ClickEntry(0);
    ClickEntry(1);
    // The entry's address, as hex text, is the key of its list window. One registered list can
    // thus be open once for each entry.
    const QList<TfrmUnique *> lists = manager.FindInstances("OwnerMultiPickList", PointerToHex(owners));
    ASSERT_EQ(lists.size(), 1) << "a second click brings the same window";
    EXPECT_EQ(manager.FindInstances("OwnerMultiPickList", PointerToHex(buyers)).size(), 1);
    auto *list = dynamic_cast<TfrmList *>(lists.first());
    ASSERT_NE(list, nullptr);
    list->AddIdsToSelection({ids[1], ids[2]});
    // Drops the notices so far, so that the count below covers this pick alone.
    changed.clear();
    list->DoPickup();
    PumpEvents(20);
    EXPECT_EQ(changed.count("Owners"), 1) << "one handler per entry";
    EXPECT_EQ(filter.Owners, IdToStr(ids[1]) + ";" + IdToStr(ids[2]));
    EXPECT_EQ(owners->SelectionPart(), "Иванов, Сидоров");
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();

    // An entry gone while its list is open: the pick is ignored.
    const QList<TfrmUnique *> buyerLists = manager.FindInstances("OwnerMultiPickList", PointerToHex(buyers));
    auto *buyerList = dynamic_cast<TfrmList *>(buyerLists.first());
    // Index 1 is the buyers entry. Its window had to be looked up before this line, because the
    // key is made from the buyers pointer, which must not be used once the entry is gone.
    osl->Items().Delete(1);
    buyerList->AddIdsToSelection({ids[0]});
    buyerList->DoPickup();
    PumpEvents(20);
    EXPECT_TRUE(filter.Buyers.isEmpty());
}

TEST_F(SelectListTest, WrongListIdsAndScrolling)
{
    // "OwnerList" exists but is no multiple-choice list, while "NoSuchList" is not registered at
    // all; Pick tells the two apart by their messages.
    owners->SetPickListRegInfoId("OwnerList");
    try {
        owners->Pick();
        FAIL();
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), "OwnerList не является идентификатором списка множественного выбора");
    }
    owners->SetPickListRegInfoId("NoSuchList");
    try {
        owners->Pick();
        FAIL();
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), "NoSuchList не является идентификатором списка");
    }
    // No list answers to the id, so nothing can name the objects and a general caption takes its
    // place.
    EXPECT_EQ(owners->CaptionPart(), "Неизвестные объекты: ");
    owners->SetPickListRegInfoId("OwnerMultiPickList");

    // Long selections wrap; the scroll bar shows only while the entries overflow.
    EXPECT_EQ(osl->ScrollRange(), 0);
    TIdArray many;
    // Thirty names such as "Владелец номер 07", padded to two digits, need far more lines than a
    // panel 140 pixels high can show.
    for (int i = 0; i < 30; ++i)
        many << db->AddOwner(QStringLiteral("Владелец номер %1").arg(i, 2, 10, QChar('0')));
    owners->SetIds(many);
    // Brings the scroll range up to date at once, so it can be checked before events are pumped.
    osl->Items().Updated();
    EXPECT_GT(osl->ScrollRange(), 0);
    EXPECT_GT(osl->EntryHeight(owners, osl->viewport()->width()), 3 * osl->LineHeight());
    PumpEvents(20);
    EXPECT_TRUE(osl->verticalScrollBar()->isVisible());
    EXPECT_TRUE(GrabToPng(panel.get(), ShotPath("velmora-object-select-list.png")));
    osl->verticalScrollBar()->setValue(2);
    EXPECT_EQ(osl->TopLine(), 2);
    owners->SetIds({});
    PumpEvents(20);
    EXPECT_EQ(osl->ScrollRange(), 0);
    EXPECT_EQ(osl->TopLine(), 0);
    EXPECT_FALSE(osl->verticalScrollBar()->isVisible());
}

// Names that end in a sum with its four-letter sign: however narrow the list, wrapping never
// parts a sum from its sign nor a sign inside itself ("(1 234 567,89 €€" / "€€)"), read from the
// lines the list draws.
TEST_F(SelectListTest, AChosenNamesSumKeepsItsSignOnItsLine)
{
    // Spaces between the digit groups, a minus and signs of several kinds: each is a place where
    // ordinary wrapping could break the line.
    const QStringList sums{"1 234 567,89 €€€€", "-12 810 465 053 720,55 USD$", "7 000 000,00 МШЖЩ"};
    TIdArray chosen;
    chosen << db->AddOwner("Зарплатная карта Северного банка (" + sums.at(0) + ")")
           << db->AddOwner("Накопительный вклад «Доходный+» (" + sums.at(1) + ")")
           << db->AddOwner("Наличные в сейфе на даче у родителей (" + sums.at(2) + ")");
    owners->SetIds(chosen);
    // Fourteen widths, 260 to 520, move the line break through different parts of the names.
    for (int width = 260; width <= 520; width += 20) {
        SCOPED_TRACE(width);
        panel->resize(width, 400);
        PumpEvents(20);
        // The recorder takes the viewport's resolution and size, so that text is measured and
        // wrapped as it is on the screen.
        PaintedText::TRecorder device(osl->viewport()->logicalDpiX(), osl->viewport()->size());
        osl->viewport()->render(&device);
        // The runs of each line (a sign may be drawn in a font of its own), left to right.
        QMap<int, QMap<double, QString>> lines;
        // Runs whose tops round to the same pixel count as one line. QMap keeps its keys sorted,
        // which gives the lines from top to bottom.
        for (const PaintedText::TRun &run : device.Runs)
            lines[qRound(run.Rect.top())][run.Rect.left()] += run.Text;
        QStringList texts;
        // Non-breaking spaces turn into plain ones and word joiners (U+2060) are dropped, so that
        // a drawn line can be compared with the sums as written above.
        for (const auto &line : std::as_const(lines))
            texts << QStringList(line.values()).join(QString()).replace(QChar(0xA0), QLatin1Char(' ')).remove(QChar(0x2060));
        // A sum passes only if a single line holds it whole; a break inside it would spread it
        // over two texts.
        for (const QString &sum : sums)
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(sum); }))
                << sum.toStdString() << " is parted in:\n" << texts.join(QLatin1Char('\n')).toStdString();
    }
}
