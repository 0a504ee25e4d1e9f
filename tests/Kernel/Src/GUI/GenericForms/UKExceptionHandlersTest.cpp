/*
 * Feeds errors to the application's exception handling and checks what the user gets to see, which
 * handler is chosen and how handlers are chained. Errors go in through HandleApplicationException,
 * a handler is looked up by the class of the exception, and a message box is answered by a
 * TDialogAnswerer prepared beforehand. Captions come from the global registry, to which test items
 * are bound for a limited time. The application's handler is global as well, so tests that replace
 * it put the previous one back.
 */
#include "UKExceptionHandlers.h"
#include "UKGUIUtils.h"
#include "UKRegistry.h"
#include "UKStorageException.h"
#include "UKStorageExceptionHandlers.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace WindowTest;

namespace {

// Registry items with captions, bound for one test.
class TCaptionedRegistry
{
public:
    TCaptionedRegistry()
    {
        m_gadget.SetRepositoryName("TestGadget");
        m_gadget.ObjectName = "Устройство";
        m_gadget.RepositoryCaption = "Устройства";
        m_gadget.Attrs().AddAttr("Name", "Наименование");
        m_gadget.Attrs().AddAttr("Code", "Код");
        m_gadget.Attrs().AddAttr("Maker", "Изготовитель");
        m_maker.SetRepositoryName("TestMaker");
        m_maker.ObjectName = "Производитель";
        m_maker.RepositoryCaption = "Производители";
        // Binding to the global registry makes the items visible to the handlers, which look up
        // captions by table and field name.
        m_gadget.SetRegistry(&GetRegistry());
        m_maker.SetRegistry(&GetRegistry());
    }
    ~TCaptionedRegistry()
    {
        // The registry outlives this object, so the items must be unbound before they are
        // destroyed; other tests then see the bare table names again.
        m_gadget.SetRegistry(nullptr);
        m_maker.SetRegistry(nullptr);
    }

private:
    TRegistryItem m_gadget;
    TRegistryItem m_maker;
};

} // namespace

TEST(UKExceptionHandlersTest, EveryErrorReachesTheUserAsOneSentenceWithCaptions)
{
    // Must stay alive through the whole loop, or the messages would show the names of tables and
    // columns in place of captions.
    TCaptionedRegistry registry;
    struct Case
    {
        const char *name;
        std::exception_ptr error;
        QString text;                    // empty: no box at all
        // The errors with a handler of their own show an information box; the cases that fall back
        // to the standard box state Critical themselves.
        QMessageBox::Icon icon = QMessageBox::Information;
    };
    // Names are matched without regard to case: TESTGADGET finds TestGadget. NAME_MIR and
    // Name_mir1 both lead to the caption of Name, and a name the registry does not know is shown
    // as it is. One column gives the singular wording, several give a list in brackets. For a
    // foreign key, the insert message is about the referring object and its field, the delete
    // message about the object referred to.
    const Case cases[] = {
        {"required field", std::make_exception_ptr(EFieldRequired("TESTGADGET", nullptr, "NAME")),
         "Не удалось сохранить объект класса \"Устройства\": требуется ввести значение поля \"Наименование\""},
        {"required field, table unknown to the registry",
         std::make_exception_ptr(EFieldRequired("WIDGET", nullptr, "TITLE")),
         "Не удалось сохранить объект класса \"WIDGET\": требуется ввести значение поля \"TITLE\""},
        // A settings object is stored in no table: no class to name, the field by its caption.
        {"required field of a settings object, by its caption",
         std::make_exception_ptr(EFieldRequired(QString(), nullptr, "MoneyType", "Валюта")),
         "Требуется ввести значение поля \"Валюта\""},
        {"required field of a settings object without a caption",
         std::make_exception_ptr(EFieldRequired(QString(), nullptr, "MoneyType")),
         "Требуется ввести значение поля \"MoneyType\""},
        {"unique index on the mirror of Name", std::make_exception_ptr(EUniqueIndexViolation("TESTGADGET", {"NAME_MIR"})),
         "\"Устройство\" с таким же значением поля \"Наименование\" уже существует."},
        {"unique index on several columns",
         std::make_exception_ptr(EUniqueIndexViolation("TestGadget", {"Name_mir1", "CODE"})),
         "\"Устройство\" с такими же значениями полей (Наименование, Код) уже существует."},
        {"unique index, column unknown", std::make_exception_ptr(EUniqueIndexViolation("TESTGADGET", {"SERIAL"})),
         "\"Устройство\" с таким же значением поля \"SERIAL\" уже существует."},
        {"foreign key on insert",
         std::make_exception_ptr(EForeignKeyViolation("TESTGADGET", {"MAKER"}, "TESTMAKER")),
         "Поле \"Изготовитель\" объекта \"Устройство\" не может ссылаться на несуществующий объект \"Производитель\""},
        {"foreign key on insert, no registry items",
         std::make_exception_ptr(EForeignKeyViolation("ORDERLINE", {"ORDERID", "LINENO"}, "ORDERS")),
         "Поля (ORDERID, LINENO) объекта \"ORDERLINE\" не могут ссылаться на несуществующий объект \"ORDERS\""},
        {"foreign key on delete",
         std::make_exception_ptr(EDeleteForeignKeyViolation("TESTGADGET", {"MAKER"}, "TESTMAKER")),
         "Нельзя удалить объект \"Производитель\", т.к. на него ссылаются \"Устройства\" (поле \"Изготовитель\")"},
        {"foreign key on delete, several columns, no registry items",
         std::make_exception_ptr(EDeleteForeignKeyViolation("ORDERLINE", {"A", "B"}, "ORDERS")),
         "Нельзя удалить объект \"ORDERS\", т.к. на него ссылаются \"ORDERLINE\" (A, B)"},
        {"update conflict", std::make_exception_ptr(EUpdateConflict("TESTGADGET")),
         "Не удалось сохранить \"Устройства\": в это же время их изменила другая программа, открывшая ту же базу "
         "данных. Повторите сохранение позже."},
        {"update conflict, table unknown to the registry", std::make_exception_ptr(EUpdateConflict("ORDERS")),
         "Не удалось сохранить \"ORDERS\": в это же время их изменила другая программа, открывшая ту же базу "
         "данных. Повторите сохранение позже."},
        {"update conflict of no table", std::make_exception_ptr(EUpdateConflict(QString())),
         "Не удалось сохранить изменения: в это же время их изменила другая программа, открывшая ту же базу "
         "данных. Повторите сохранение позже."},
        // A final period only where the last character calls for one: not after a quote or a bracket.
        {"message for the user gets its final period", std::make_exception_ptr(EGUIException("Сумма не задана")),
         "Сумма не задана."},
        {"no second period", std::make_exception_ptr(EGUIException("Сумма не задана.")), "Сумма не задана."},
        {"kernel error without handler: standard box", std::make_exception_ptr(EKernel("Внутренняя ошибка")),
         "Внутренняя ошибка.", QMessageBox::Critical},
        {"foreign exception: standard box", std::make_exception_ptr(std::runtime_error("disk full")), "disk full.",
         QMessageBox::Critical},
        {"not even a std::exception", std::make_exception_ptr(42), "Неизвестная ошибка.", QMessageBox::Critical},
        {"silent abort", std::make_exception_ptr(EAbort()), ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh answerer for each case keeps the texts of earlier boxes out of SeenTexts.
        TDialogAnswerer answerer;
        // For the silent abort no answer is queued, and the joined list of seen texts must equal
        // the empty string.
        if (!c.text.isEmpty())
            answerer.Then([&](QWidget *dialog) {
                auto *box = qobject_cast<QMessageBox *>(dialog);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->icon(), c.icon);
                EXPECT_EQ(box->windowTitle(), MessageBoxCaption());
                Click(FindButton(box, "OK"));
            });
        // The box opens and closes within this call, so its answer has to be queued before.
        HandleApplicationException(nullptr, c.error);
        PumpEvents(30); // a box beyond the answers would show up here
        // A second box would add its text after " | " and break the equality. As std::string the
        // texts are printed readably by gtest on failure.
        EXPECT_EQ(answerer.SeenTexts().join(" | ").toStdString(), c.text.toStdString());
        EXPECT_TRUE(answerer.AllAnswered());
    }
}

TEST(UKExceptionHandlersTest, TheNearestRegisteredAncestorServesAnException)
{
    // The exception objects are built only for the lookup; nothing is thrown here.
    const IExceptionHandlerPtr &fk = GetExceptionHandlers().FindHandler(
        EForeignKeyViolation("T", {"A"}, "R")) ;
    ASSERT_NE(fk, nullptr);
    // The delete violation has no handler of its own: its parent's serves it.
    EXPECT_EQ(GetExceptionHandlers().FindHandler(EDeleteForeignKeyViolation("T", {"A"}, "R")), fk);
    EXPECT_NE(dynamic_cast<TCustomForeignKeyViolationExceptionHandler *>(fk.get()), nullptr);
    // No handler covers plain kernel errors, which is why they end in the standard box in the test
    // above.
    EXPECT_EQ(GetExceptionHandlers().FindHandler(EKernel("x")), nullptr);

    // Whatever the order of registration, a descendant's own handler wins.
    auto previous = SetApplicationExceptionHandler(nullptr);
    {
        TExceptionHandlers chain;
        // Four objects of one class: only their addresses tell which registration was chosen.
        auto kernel = std::make_shared<TGUIExceptionHandler>();
        auto del = std::make_shared<TGUIExceptionHandler>();
        auto custom = std::make_shared<TGUIExceptionHandler>();
        auto gui = std::make_shared<TGUIExceptionHandler>();
        // The general class is registered first on purpose of the check: a lookup that took the
        // first match in this order would return kernel for the violations below.
        chain.RegisterHandler<EKernel>(kernel);
        chain.RegisterHandler<EDeleteForeignKeyViolation>(del);
        chain.RegisterHandler<ECustomForeignKeyViolation>(custom);
        chain.RegisterHandler<EGUIException>(gui);
        EXPECT_EQ(chain.FindHandler(EDeleteForeignKeyViolation("T", {"A"}, "R")), del);
        EXPECT_EQ(chain.FindHandler(EForeignKeyViolation("T", {"A"}, "R")), custom);
        // It has no handler of its own here and is no foreign key violation, so the search climbs
        // up to EKernel.
        EXPECT_EQ(chain.FindHandler(EUniqueIndexViolation("T", {"A"})), kernel);
        EXPECT_EQ(chain.FindHandler(EGUIException("x")), gui);
        // Stands outside the EKernel family, so there is no ancestor to serve it.
        EXPECT_EQ(chain.FindHandler(std::runtime_error("x")), nullptr);
        // A second registration of a class replaces the first.
        auto kernel2 = std::make_shared<TGUIExceptionHandler>();
        chain.RegisterHandler<EKernel>(kernel2);
        EXPECT_EQ(chain.FindHandler(EKernel("x")), kernel2);
    }
    SetApplicationExceptionHandler(previous);
}

TEST(UKExceptionHandlersTest, TheChainCallsThePreviousHandlerFirstAndRestoresItWhenGone)
{
    QStringList calls;
    // Stands in for an earlier handler and records what reaches it.
    auto previous = SetApplicationExceptionHandler(
        [&](TObject *, std::exception_ptr e) { calls << "previous: " + GetExceptionMessage(e); });
    {
        // Constructing the chain is enough to put it in front of the recording handler; its
        // destructor puts that handler back.
        TExceptionHandlers chain;
        TDialogAnswerer answerer;
        answerer.ThenClick("OK");
        HandleApplicationException(nullptr, std::make_exception_ptr(EGUIException("Ошибка")));
        // The previous handler receives the error itself, so its message has no final period; the
        // period is added only for the box.
        EXPECT_EQ(calls, QStringList({"previous: Ошибка"}));
        EXPECT_EQ(answerer.SeenTexts(), QStringList({"Ошибка."}));
    }
    // With the chain gone the recorder alone gets this error, and no answer is prepared because no
    // box may open.
    HandleApplicationException(nullptr, std::make_exception_ptr(EGUIException("Снова")));
    EXPECT_EQ(calls, QStringList({"previous: Ошибка", "previous: Снова"}));
    // The recorder refers to the local calls list, so it must be removed before the test returns.
    SetApplicationExceptionHandler(previous);
}
