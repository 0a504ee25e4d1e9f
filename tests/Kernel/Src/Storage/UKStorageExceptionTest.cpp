/*
 * Fixes the exact wording of the storage exceptions, the values they carry and the base classes
 * they can be caught by. Messages are compared through a table whose entries build the exception
 * when called, so one loop covers constructors with different arguments. The later tests check
 * what a caller can use after catching: public values, the text chosen through a base reference,
 * and the class relations.
 */
#include "../Persistence/TestCoatedClasses.h"
#include "UKStorageException.h"

#include <gtest/gtest.h>
#include <functional>

namespace {
struct MessageCase
{
    const char *name;
    // Type-erased so that exceptions of different classes fit one table.
    std::function<QString()> message;
    const char *expected;
};

// E is named by the caller and A is deduced from the arguments. These are copied into the closure,
// so they outlive the call and the exception is built when the entry runs, not while the table is
// filled.
template <class E, class... A>
std::function<QString()> Msg(A... args)
{
    return [=] { return E(args...).Message(); };
}

// One and two names select the singular and plural forms: NAME_MIR is quoted as a single field, A
// and B appear as (A, B).
const QStringList One{QStringLiteral("NAME_MIR")};
const QStringList Two{QStringLiteral("A"), QStringLiteral("B")};
} // namespace

TEST(StorageExceptions, MessagesAreExact)
{
    // A Null key value prints as an empty pair of quotes, so the keys 5 and Null read "5", "".
    const MessageCase cases[] = {
        {"missing storage", Msg<EMissingStorage>(), "Не указана база данных по умолчанию"},
        {"not in transaction", Msg<ENotInTransaction>(), "Транзакцию не открыта"},
        {"repository", Msg<ERepository>(QStringLiteral("Account")), "Информация о классе \"Account\" не найдена"},
        {"repository not found", Msg<ERepositoryNotFound>(QStringLiteral("X")), "Информация о классе \"X\" не найдена"},
        {"field index", Msg<EUnknownFieldIndex>(7), "Поля с номером \"7\" не существует"},
        {"field name", Msg<EUnknownFieldName>(QStringLiteral("Nm")), "Поля с именем \"Nm\" не существует"},
        {"missing record",
         Msg<EMissingRecord>(QStringLiteral("CommPrice"), TVariantDynArray{5, TVariant::Null()}),
         "Запись с ключевыми полями \"5\", \"\" не найдена в классе \"CommPrice\""},
        {"missing object", Msg<EMissingObject>(QStringLiteral("Account"), QStringLiteral("42")),
         "Объект с идентификатором \"42\" не найден в классе \"Account\""},
        {"field required", Msg<EFieldRequired>(QStringLiteral("Account"), nullptr, QStringLiteral("NAME")),
         "Требуется ввести значение поля \"NAME\""},
        {"unexpected token", Msg<EUnexpectedToken>(QStringLiteral("x}"), 2),
         "Неожиданный токен в позиции 2 строки \"x}\""},
        {"bracket", Msg<ERRevRefBracketNotFound>(QStringLiteral("T<-{A")), "В строке \"T<-{A\" на найдена \"}\""},
        {"param", Msg<EQueryParamNotFound>(QStringLiteral("Id")), "Параметр \"Id\" не найден"},
        {"not executed", Msg<EQueryNotExecuted>(), "Для получения данных запрос должен быть выполнен"},
        {"unique one", Msg<EUniqueIndexViolation>(QStringLiteral("ACCOUNT"), One),
         "\"ACCOUNT\" с таким же значением поля \"NAME_MIR\" уже существует"},
        {"unique several", Msg<EUniqueIndexViolation>(QStringLiteral("ACCOUNT"), Two),
         "\"ACCOUNT\" с такими же значениями полей (A, B) уже существует"},
        {"fk one", Msg<EForeignKeyViolation>(QStringLiteral("EXPENSE"), QStringList{"ACCOUNT"}, QStringLiteral("ACCOUNT")),
         "Поле \"ACCOUNT\" объекта \"EXPENSE\" не может ссылаться на несуществующий объект \"ACCOUNT\""},
        {"fk several", Msg<EForeignKeyViolation>(QStringLiteral("T"), Two, QStringLiteral("R")),
         "Поля (A, B) объекта \"T\" не могут ссылаться на несуществующий объект \"R\""},
        {"delete fk one",
         Msg<EDeleteForeignKeyViolation>(QStringLiteral("EXPENSE"), QStringList{"ACCOUNT"}, QStringLiteral("ACCOUNT")),
         "Нельзя удалить объект \"ACCOUNT\", т.к. на него ссылаются \"EXPENSE\" (поле \"ACCOUNT\")"},
        {"delete fk several", Msg<EDeleteForeignKeyViolation>(QStringLiteral("T"), Two, QStringLiteral("R")),
         "Нельзя удалить объект \"R\", т.к. на него ссылаются \"T\" (A, B)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.message(), QString::fromUtf8(c.expected)) << c.name;
}

TEST(StorageExceptions, KeepTheValuesOfTheirMessages)
{
    const EMissingRecord r(QStringLiteral("CommPrice"), {5, TVariant::Null()});
    EXPECT_EQ(r.TableName, QStringLiteral("CommPrice"));
    ASSERT_EQ(r.KeyValues.size(), 2);
    // The Null survives as a value, although the message shows it as empty text.
    EXPECT_TRUE(r.KeyValues.at(1).IsNull());

    // EFieldRequired keeps the object's address, not a copy, so o has to exist for as long as
    // f.Obj is used; the message table passes nullptr instead.
    CoatedTest::TItem o;
    const EFieldRequired f(QStringLiteral("T"), &o, QStringLiteral("F"));
    EXPECT_EQ(f.Obj, &o);
    EXPECT_EQ(f.FieldName, QStringLiteral("F"));
    EXPECT_EQ(f.TableName, QStringLiteral("T"));

    const EDeleteForeignKeyViolation d(QStringLiteral("EXPENSE"), Two, QStringLiteral("ACCOUNT"));
    const ECustomForeignKeyViolation &base = d;
    EXPECT_EQ(base.FieldNames, Two);
    EXPECT_EQ(base.RefTableName, QStringLiteral("ACCOUNT"));
    // Asked through the base reference, the exception still answers with the text of its own
    // deletion class.
    EXPECT_EQ(base.OneFieldFormat(), EDeleteForeignKeyViolation::OneFieldText());

    const EUnexpectedToken t(QStringLiteral("abc"), 3);
    EXPECT_EQ(t.Position, 3);
    EXPECT_EQ(t.SQLText, QStringLiteral("abc"));
}

TEST(StorageExceptions, FamilyDerivesFromEStorageAndEKernel)
{
    // EXPECT_THROW accepts a derived type where its base is named, so these lines fail if a class
    // leaves its family and catch clauses for the base would miss it.
    EXPECT_THROW(throw EDeleteForeignKeyViolation("T", One, "R"), ERepository);
    EXPECT_THROW(throw EUnexpectedToken("x", 1), ESQLParser);
    EXPECT_THROW(throw EFieldRequired("T", nullptr, "F"), ERepositoryField);
    EXPECT_THROW(throw EQueryNotExecuted(), EStorage);
    EXPECT_THROW(throw EMissingStorage(), EKernel);
}
