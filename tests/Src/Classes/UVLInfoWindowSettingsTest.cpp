/*
 * Exercises the settings of the information window: the registries of module kinds, the model of
 * modules placed in the cells of pages, the cell popup menu, and storage as XML in the user
 * settings. Modules are known by kind and name, while cells refer to them by name alone, so
 * renaming or removing a module has to be carried to the pages. The model cases run without a
 * database as a table of lambdas; the storage tests share one filled sample and compare the XML
 * text of what was saved with that of what was loaded.
 */
#include "FinanceTestEnv.h"
#include "../Frames/InfoWindowTestModules.h"

#include "UKException.h"
#include "UKObjectAsString.h"
#include "UKUserSettings.h"
#include "UVLDBUpdate1_4_19.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Gives the message of a kernel exception, or an empty string when the action raised nothing. An
// exception of another type passes through and fails the test.
QString UVLInfoWindowSettingsTestRaised(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EKernel &e) {
        return e.Message();
    }
    return QString();
}

// Renders each module as kind:name in list order, for example TestA:x, so one comparison covers
// kind, name and position.
QStringList UVLInfoWindowSettingsTestModules(const TInfoWindowSettings &s)
{
    QStringList names;
    for (int i = 0; i < s.Modules->LoadedCount(); ++i)
        names << s.Modules->Item(i)->ModuleType() + QLatin1Char(':') + s.Modules->Item(i)->GetModule()->Name;
    return names;
}

} // namespace

TEST(InfoWindowRegistries, MessagesNameTheTypeOfARepeatedOrUnknownKind)
{
    // A local registry starts without kinds, so the first registration succeeds and the second,
    // identical one is refused.
    TInfoWindowModuleRegistry modules;
    modules.RegisterModule(TTestInfoModuleA::CoatedClass());
    EXPECT_EQ(UVLInfoWindowSettingsTestRaised([&] { modules.RegisterModule(TTestInfoModuleA::CoatedClass()); }),
              QStringLiteral("Модуль информационного окна с типом \"TestA\" уже зарегистрирован"));
    // Kinds are matched with case: testa is not TestA, and the message repeats the name as it was
    // asked for.
    EXPECT_EQ(UVLInfoWindowSettingsTestRaised([&] { modules.CreateModule(QStringLiteral("testa")); }),
              QStringLiteral("Модуль информационного окна с типом \"testa\" не зарегистрирован"));
    EXPECT_EQ(modules.CreateModule(QStringLiteral("TestA"))->ClassType(), TTestInfoModuleA::StaticClass());

    // The module registry refuses a repeated kind before the interface registry is asked.
    TInfoModuleTypeGUIRegistry guis;
    EXPECT_EQ(UVLInfoWindowSettingsTestRaised([&] {
                  guis.RegisterModuleGUI(TTestInfoModuleB::CoatedClass(),
                                         std::make_shared<TTestInfoModuleGUIB>());
              }),
              QStringLiteral("Модуль информационного окна с типом \"TestB\" уже зарегистрирован"));
    // The refused registration left no interface behind, so looking up TestB in this registry
    // fails as well.
    EXPECT_EQ(UVLInfoWindowSettingsTestRaised([&] { guis.GetModuleGUI(QStringLiteral("TestB")); }),
              QStringLiteral("Интерфейс модуля информационного окна с типом \"TestB\" не зарегистрирован"));
    // The action covers both setting the kind and asking for the module, so the check holds
    // whichever of the two raises.
    EXPECT_EQ(UVLInfoWindowSettingsTestRaised([] {
                  TInfoWindowModuleSettings item;
                  item.SetAttrValue(QStringLiteral("ModuleType"), QStringLiteral("Nowhere"));
                  item.GetModule();
              }),
              QStringLiteral("Модуль информационного окна с типом \"Nowhere\" не зарегистрирован"));

    const TInfoModuleTypeGUIRegistry &global = GetInfoModuleTypeGUIRegistry();
    QStringList typeNames;
    for (int i = 0; i < global.Count(); ++i)
        typeNames << global.TypeNames(i);
    EXPECT_LT(typeNames.indexOf("TestA"), typeNames.indexOf("TestB"));
    // Needed beside the order check: a missing TestA would have index -1, which is also less than
    // the index of TestB.
    EXPECT_GE(typeNames.indexOf("TestA"), 0);
    auto module = GetInfoWindowModuleRegistry().CreateModule(QStringLiteral("TestB"));
    module->Name = QStringLiteral("Заметки");
    EXPECT_EQ(global.ModuleDisplayText(module.get()), QStringLiteral("Заметки [бета-проба]"));
}

// Each case of the model as a row: what it does, what it checks.
TEST(InfoWindowSettingsModel, Cases)
{
    // The name only labels a failure; the lambda builds its own settings, so the cases do not
    // depend on each other or on their order.
    struct TCase
    {
        const char *Name;
        std::function<void()> Check;
    };
    const TCase cases[] = {
        {"the active page index is clamped; no page is nil",
         [] {
             // The first argument lists modules as kind and name, the second lists pages by the
             // module names in their cells. Here three empty pages make 2 the highest index, so 5
             // is brought down to 2.
             auto s = MakeTestInfoSettings({}, {{}, {}, {}});
             s->ActivePageIndex = 5;
             EXPECT_EQ(s->GetActivePage(), s->Pages->Item(2));
             TInfoWindowSettings empty;
             EXPECT_EQ(empty.GetActivePage(), nullptr);
             EXPECT_EQ(empty.ModuleAt(0, 0), nullptr);
         }},
        {"placing A over B moves A on its page only",
         [] {
             // The first page holds A in cell 0 and B in cell 2, the second holds A in cell 1.
             // After the move the first page must show only 2=A, and the second must be untouched.
             auto s = MakeTestInfoSettings({{"TestA", "A"}, {"TestB", "B"}}, {{"A", "", "B"}, {"", "A"}});
             TInfoWindowCellsPage *page = s->GetActivePage();
             TInfoWindowModule *a = s->Modules->FindModule(QStringLiteral("A"));
             page->Cells->RemoveModule(a);
             page->Cells->PlaceModule(a, 2);
             EXPECT_EQ(InfoWindowTestCells(page), QStringList{QStringLiteral("2=A")});
             EXPECT_EQ(InfoWindowTestCells(s->Pages->Item(1)), QStringList{QStringLiteral("1=A")});
             // Cell 2 answers to (0, 1): one step of the second argument passes two cells here.
             EXPECT_EQ(s->ModuleAt(0, 1), a);
             EXPECT_EQ(s->ModuleAt(0, 0), nullptr);
         }},
        {"an assignment keeps surviving items in place and appends new ones",
         [] {
             auto target = MakeTestInfoSettings({{"TestA", "x"}, {"TestB", "y"}, {"TestA", "gone"}}, {});
             auto source = MakeTestInfoSettings({{"TestA", "new"}, {"TestB", "y"}, {"TestA", "x"}}, {});
             // A value that only the source has, to show that a kept item still takes over the
             // source's content.
             static_cast<TTestInfoModuleA *>(source->Modules->FindModule(QStringLiteral("x")))->Amount = 9;
             // The pointers are taken before the assignment, so that the later checks can tell a
             // kept item from one recreated with the same name.
             TInfoWindowModuleSettings *keptX = target->Modules->Item(0);
             TInfoWindowModuleSettings *keptY = target->Modules->Item(1);
             target->Assign(*source);
             // The source order is new, y, x, yet x and y stay where the target had them, gone is
             // dropped and new goes to the end.
             EXPECT_EQ(UVLInfoWindowSettingsTestModules(*target), (QStringList{"TestA:x", "TestB:y", "TestA:new"}));
             EXPECT_EQ(target->Modules->Item(0), keptX);
             EXPECT_EQ(target->Modules->Item(1), keptY);
             EXPECT_EQ(static_cast<TTestInfoModuleA *>(keptX->GetModule())->Amount, 9);
         }},
        {"kinds differ: the same name of another kind is another item",
         [] {
             auto target = MakeTestInfoSettings({{"TestA", "same"}}, {});
             auto source = MakeTestInfoSettings({{"TestB", "same"}}, {});
             static_cast<TTestInfoModuleB *>(source->Modules->FindModule(QStringLiteral("same")))->Note =
                 QStringLiteral("из источника");
             target->Assign(*source);
             EXPECT_EQ(UVLInfoWindowSettingsTestModules(*target), QStringList{"TestB:same"});
             // What the item holds, not where: a freed item's address may come back for the new one.
             auto *b = dynamic_cast<TTestInfoModuleB *>(target->Modules->Item(0)->GetModule());
             // Ends this case before the pointer is used if the item still holds a module of the
             // old kind.
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->Note, QStringLiteral("из источника"));
         }},
        {"a cell naming no module is empty",
         [] {
             auto s = MakeTestInfoSettings({{"TestA", "A"}}, {{"A"}});
             // The module A still exists; only the cell's reference is broken, and both lookups
             // must answer with null instead of raising.
             s->GetActivePage()->Cells->Item(0)->ModuleName = QStringLiteral("nobody");
             EXPECT_EQ(s->ModuleAt(0, 0), nullptr);
             EXPECT_EQ(s->ModuleSettingsAt(0, 0), nullptr);
         }},
        {"renaming and removing a module reach every page",
         [] {
             // A sits in cell 0 of the first page and cell 3 of the second, so a change limited to
             // the active page would be noticed.
             auto s = MakeTestInfoSettings({{"TestA", "A"}, {"TestB", "B"}}, {{"A", "B"}, {"", "", "", "A"}});
             s->RenameModuleOnPages(QStringLiteral("A"), QStringLiteral("Z"));
             EXPECT_EQ(InfoWindowTestCells(s->Pages->Item(0)), (QStringList{"0=Z", "1=B"}));
             EXPECT_EQ(InfoWindowTestCells(s->Pages->Item(1)), QStringList{"3=Z"});
             s->RemoveModuleFromPages(QStringLiteral("Z"));
             EXPECT_EQ(InfoWindowTestCells(s->Pages->Item(0)), QStringList{"1=B"});
             EXPECT_TRUE(InfoWindowTestCells(s->Pages->Item(1)).isEmpty());
         }},
        {"the popup for no cell lists the modules disabled and offers a disabled clear",
         [] {
             // The settings list b before A while the menu is expected to show A first: its
             // entries do not follow the order of the settings.
             auto s = MakeTestInfoSettings({{"TestB", "b"}, {"TestA", "A"}}, {{"A"}});
             TInfoModuleCellPopupMenu menu;
             menu.Settings = s.get();
             menu.CellIndex = -1;
             menu.BuildItems();
             const QList<QAction *> items = menu.actions();
             // Two modules, a separator and the clear entry. ASSERT leaves only this lambda, so
             // the remaining cases still run.
             ASSERT_EQ(items.size(), 4);
             EXPECT_EQ(items[0]->text(), QStringLiteral("A [Проба А]"));
             EXPECT_EQ(items[1]->text(), QStringLiteral("b [бета-проба]"));
             EXPECT_TRUE(items[2]->isSeparator());
             EXPECT_EQ(items[3]->text(), QStringLiteral("Очистить"));
             for (QAction *a : items) {
                 EXPECT_TRUE(a->isSeparator() || !a->isEnabled()) << a->text().toStdString();
             }
         }},
        {"the popup puts the chosen module into its cell and clears a cell",
         [] {
             auto s = MakeTestInfoSettings({{"TestA", "A"}, {"TestB", "B"}}, {{"A", "B"}});
             TInfoModuleCellPopupMenu menu;
             int changes = 0;
             menu.Settings = s.get();
             menu.CellIndex = 1;
             menu.OnChange = [&] { ++changes; };
             menu.BuildItems();
             // The default entry marks the module that is in the cell now: cell 1 holds B.
             EXPECT_EQ(menu.defaultAction()->text(), QStringLiteral("B [бета-проба]"));
             // Choosing A for cell 1 replaces B and also empties cell 0, because a module stands
             // in one cell of a page at most.
             menu.actions()[0]->trigger();
             EXPECT_EQ(InfoWindowTestCells(s->GetActivePage()), QStringList{"1=A"});
             // Rebuilt because the cell's content has changed; the clear entry is the last one.
             menu.BuildItems();
             menu.actions().last()->trigger();
             EXPECT_TRUE(InfoWindowTestCells(s->GetActivePage()).isEmpty());
             // One notification for the placing and one for the clearing.
             EXPECT_EQ(changes, 2);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Check();
    }
}

class InfoWindowSettingsStorage : public TFinanceDbTest
{
protected:
    // Builds settings with content in both module kinds, two pages and changed page sizes, so that
    // a field lost in storage shows up as a difference in the XML text.
    std::unique_ptr<TInfoWindowSettings> Sample()
    {
        auto s = MakeTestInfoSettings({{"TestA", "Альфа"}, {"TestB", "Бета"}}, {{"Альфа", "", "", "Бета"}, {"Бета"}});
        s->ActivePageIndex = 1;
        s->ShowOnAppStart = true;
        static_cast<TTestInfoModuleA *>(s->Modules->FindModule(QStringLiteral("Альфа")))->Amount = 42;
        // Characters that XML must escape, so a missing or doubled escape changes the note.
        static_cast<TTestInfoModuleB *>(s->Modules->FindModule(QStringLiteral("Бета")))->Note = QStringLiteral("<&>");
        TInfoWindowCellsPage *page = s->Pages->Item(0);
        page->XDim = 3;
        page->BaseWidth = 600;
        page->Widths->SetSizes({198, 198});
        return s;
    }
};

TEST_F(InfoWindowSettingsStorage, TwoKindsReadBackEqualThroughTheUserSetting)
{
    auto saved = Sample();
    GetUserSettingsManager()->Save(saved.get(), QStringLiteral("InfoWindow"));
    TInfoWindowSettings loaded;
    GetUserSettingsManager()->Load(&loaded, QStringLiteral("InfoWindow"));
    // Comparing texts covers whatever the writer puts out. The class and the widths are checked
    // separately, since something left out of both texts would compare equal.
    EXPECT_EQ(ObjectToXmlText(&loaded), ObjectToXmlText(saved.get()));
    EXPECT_EQ(loaded.Modules->FindModule(QStringLiteral("Альфа"))->ClassType(), TTestInfoModuleA::StaticClass());
    EXPECT_EQ(loaded.Pages->Item(0)->Widths->Sizes(), (QList<int>{198, 198}));
}

// Turns today's XML back into the earlier shape, runs the update's conversion on it, puts the
// result into the stored row and loads it through the normal path.
TEST_F(InfoWindowSettingsStorage, TheShapeTheXmlUpdateLeavesReadsBackEqual)
{
    auto saved = Sample();
    QString text = ObjectToXmlText(saved.get());
    // Before the update each module was an escaped document of its own under "Settings".
    const QStringList modules = {
        QStringLiteral("<Name>Альфа</Name><Amount>42</Amount>"),
        QStringLiteral("<Name>Бета</Name><Note>&amp;lt;&amp;amp;&amp;gt;</Note>"),
    };
    // The space after Module keeps the pattern off the enclosing list element. The lazy match ends
    // at the first closing tag, so the two modules are not taken as one, and the option lets a
    // match span lines.
    static const QRegularExpression moduleElement(QStringLiteral("<Module [^>]*>.*?</Module>"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    // Each pass replaces the first element still matching, so the contents must stand in the same
    // order as the sample's modules.
    for (const QString &content : modules) {
        const QRegularExpressionMatch m = moduleElement.match(text);
        ASSERT_TRUE(m.hasMatch());
        // Only the angle brackets are escaped here, because the ampersands in the contents are
        // already written for the embedded level. The note goes from &amp;lt; to &lt; when
        // unwrapped, and to < when read.
        const QString escaped = QStringLiteral("&lt;?xml version=\"1.0\"?&gt;&lt;Objects&gt;&lt;Object&gt;") +
                                QString(content).replace(QLatin1Char('<'), QLatin1String("&lt;"))
                                    .replace(QLatin1Char('>'), QLatin1String("&gt;")) +
                                QStringLiteral("&lt;/Object&gt;&lt;/Objects&gt;");
        text.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("<Settings>") + escaped +
                                                                 QStringLiteral("</Settings>"));
    }
    const QString converted = UnwrapEmbeddedDocuments(text);
    // The converted element has no attributes, unlike the one matched above, and the load below
    // must still give equal settings.
    ASSERT_TRUE(converted.contains(QStringLiteral("<Module><Name>Альфа</Name><Amount>42</Amount></Module>")));
    // Creates the row first; the UPDATE alone would change nothing if the key were not stored yet.
    GetUserSettingsManager()->Save(saved.get(), QStringLiteral("InfoWindow"));
    Exec("UPDATE UserSettings SET Data = ? WHERE SettingsKey = ?", {converted, QStringLiteral("InfoWindow")});
    TInfoWindowSettings loaded;
    GetUserSettingsManager()->Load(&loaded, QStringLiteral("InfoWindow"));
    EXPECT_EQ(ObjectToXmlText(&loaded), ObjectToXmlText(saved.get()));
}
