/*
 * Copies the rate plug-ins into MoneyTypeRateSource, one source for each distinct code, then
 * carries the id sequence over and drops the plug-in table and generator. The copy must come
 * first, since the drop removes its input. The table and generator written to are those that step
 * 1.4.14 creates.
 */
#include "UVLDBUpdate1_4_15.h"

#include "UKTranslate.h"

#include <QSet>

QString RateSourceCode(const QString &dllName)
{
    // left() of a negative count (no such character) keeps the whole text.
    QString code = dllName.toUpper();
    // For example, "EuroRates2_x.dll" goes through "EURORATES2_X" and "EURORATES2" to "EURORATE".
    code = code.left(code.indexOf(QLatin1Char('.')));
    code = code.left(code.indexOf(QLatin1Char('_')));
    // The Code column is VARCHAR(8).
    return code.left(8);
}

TDBUpdate1_4_15::TDBUpdate1_4_15()
    : TDBUpdateStep(1, 4, 15, true)
{
}

QString TDBUpdate1_4_15::GetDescription()
{
    return KTr("Наполнение центров загрузки курсов валют");
}

void TDBUpdate1_4_15::Execute()
{
    {
        // Both queries live in this inner block, so they are gone before the table they use is
        // dropped.
        IQueryPtr plugins = RunStepSQL(QStringLiteral("SELECT Id, Name, DllName, LastUpdated, UpdateKind, "
                                                      "UpdateInterval FROM MoneyTypeRatePlugin ORDER BY "
                                                      "LastUpdated DESC"));
        IQueryPtr insert = PrepareStepSQL(QStringLiteral("INSERT INTO MoneyTypeRateSource (Id, Name, Name_mir, "
                                                         "Code, LastUpdated, UpdateKind, UpdateInterval) "
                                                         "VALUES (:Id, :Name, UPPER(:Name), :Code, :LastUpdated, "
                                                         ":UpdateKind, :UpdateInterval)"));
        // Of several plug-ins with one code the most recently updated wins.
        QSet<QString> taken;
        while (plugins->Next()) {
            const QString code = RateSourceCode(plugins->GetValue(2).AsString());
            // The unique index on Code would refuse a second row with this code.
            if (taken.contains(code))
                continue;
            taken.insert(code);
            // The source keeps the plug-in's id, which is why the new generator has to continue
            // from the old one.
            insert->SetParamValueByName(QStringLiteral("Id"), plugins->GetValue(0));
            insert->SetParamValueByName(QStringLiteral("Name"), plugins->GetValue(1));
            insert->SetParamValueByName(QStringLiteral("Code"), code);
            insert->SetParamValueByName(QStringLiteral("LastUpdated"), plugins->GetValue(3));
            insert->SetParamValueByName(QStringLiteral("UpdateKind"), plugins->GetValue(4));
            insert->SetParamValueByName(QStringLiteral("UpdateInterval"), plugins->GetValue(5));
            insert->Execute();
        }
    }
    // Firebird 3 hands out n + 1 after RESTART WITH n, so the sources go on
    // above the plug-ins' ids (Firebird 4 would give n).
    IQueryPtr last = RunStepSQL(QStringLiteral("SELECT GEN_ID(MoneyTypeRatePlugin, 0) FROM RDB$DATABASE"));
    // GEN_ID with a step of 0 reads the generator without advancing it. If it stands at 12, the
    // next source gets id 13.
    if (last->Next())
        RunStepSQL(
            QStringLiteral("ALTER SEQUENCE MoneyTypeRateSource RESTART WITH %1").arg(last->GetValue(0).AsInt64()));
    // Releases the query on the old generator before that generator is dropped.
    last.reset();
    RunStepStatements(
        {QStringLiteral("DROP TABLE MoneyTypeRatePlugin"), QStringLiteral("DROP GENERATOR MoneyTypeRatePlugin")});
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_15> UVLDBUpdate1_4_15Registered;
} // namespace
