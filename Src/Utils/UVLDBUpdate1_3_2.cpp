/*
 * Creates the rows that credits use by default and writes their ids as XML into the settings. The
 * commodities and the label are found or created first, since each settings text quotes their ids.
 * For each settings set the account is then taken from its Income item, and one item for Borrowing
 * and one for Lending are inserted. Two colours for TransactionColor come last.
 */
#include "UVLDBUpdate1_3_2.h"

#include "UKSysUtils.h"
#include "UKTranslate.h"

TDBUpdate1_3_2::TDBUpdate1_3_2()
    : TDBUpdateStep(1, 3, 2, false)
{
}

QString TDBUpdate1_3_2::GetDescription()
{
    return KTr("Значения по умолчанию кредитов и займов");
}

void TDBUpdate1_3_2::Execute()
{
    // The order counts: entries 0 to 2 belong to Borrowing and 3 to 5 to Lending, each time
    // credit, interest, repayment.
    QStringList comms;
    for (const QString &name : {KTr("Кредит"), KTr("Проценты по кредиту"), KTr("Гашение кредита"), KTr("Займ"),
                                KTr("Проценты по займу"), KTr("Гашение займа")})
        comms << QString::number(FindOrCreateServiceCommodity(name));
    const QString label = QString::number(
        FindOrCreateNamedRow(QStringLiteral("CalendarLabel"), KTr("Долг"), {QStringLiteral("Color")}, {65535}));

    const QString format = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Object>\r\n  <Account>%0:s</Account>\r\n"
        "  <CalendarLabel>%1:s</CalendarLabel>\r\n  <Comm>%2:s</Comm>\r\n  <InterestComm>%3:s</InterestComm>\r\n"
        "  <PrincipalComm>%4:s</PrincipalComm>\r\n</Object>");
    IQueryPtr sets = RunStepSQL(QStringLiteral("SELECT Id FROM DefaultSettings"));
    // Prepared once, then executed again for each set with a new parameter value.
    IQueryPtr income = PrepareStepSQL(QStringLiteral(
        "SELECT Data FROM DefaultSettingsItem WHERE DefaultSettings = :DefaultSettings AND Name = 'Income'"));
    TDefaultSettingsItemWriter items;
    while (sets->Next()) {
        const TVariant set = sets->GetValue(0);
        income->SetParamValueByName(QStringLiteral("DefaultSettings"), set);
        income->Execute();
        // A set without an Income item gets an empty Account element.
        const QString account = income->Next() ? TextBetween(income->GetValue(0).AsString(),
                                                             QStringLiteral("<Account>"), QStringLiteral("</Account>"))
                                               : QString();
        const struct
        {
            const char *Name;
            // With FirstComm 3, Lending takes its Comm, InterestComm and PrincipalComm from
            // entries 3, 4 and 5.
            int FirstComm;
        } kinds[] = {{"Borrowing", 0}, {"Lending", 3}};
        for (const auto &kind : kinds)
            items.Insert(set, QString::fromLatin1(kind.Name),
                         Format(format, {account, label, comms.at(kind.FirstComm), comms.at(kind.FirstComm + 1),
                                         comms.at(kind.FirstComm + 2)}));
    }

    // 16768477 is R 221, G 221, B 255; 12049407 is R 255, G 219, B 183.
    InsertIntoDefaultSettingsItems(QStringLiteral("TransactionColor"),
                                   QStringLiteral("  <CreditPrincipalColor>16768477</CreditPrincipalColor>\r\n"
                                                  "  <CreditInterestColor>12049407</CreditInterestColor>\r\n"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_3_2> UVLDBUpdate1_3_2Registered;
} // namespace
