/*
 * Stores one fixed XML text, holding the colour bands for budget income and expense, as the
 * "Budget" item of every DefaultSettings row. The text is built once and is the same for each set;
 * with no sets, nothing is inserted.
 */
#include "UVLDBUpdate1_1_1.h"

#include "UKTranslate.h"

TDBUpdate1_1_1::TDBUpdate1_1_1()
    : TDBUpdateStep(1, 1, 1, false)
{
}

QString TDBUpdate1_1_1::GetDescription()
{
    return KTr("Цвета полос прогресса в бюджете");
}

// The bands of each list join without gaps: an item's LowBorder repeats the HighBorder of the item
// before it. The last item has no HighBorder and is open upwards, so a changed border must be
// changed in both neighbours. Income has three bands and expense five; colour 65408 marks the
// highest income band and the lowest expense band.
void TDBUpdate1_1_1::Execute()
{
    // Colours with red in the low byte; borders are 80-bit extended values, low byte first.
    const QString data = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Object>\r\n<IncomeColors>\r\n"
        "<Item0>\r\n<Color>5460991</Color>\r\n<HighBorder>00000000000000C80440</"
        "HighBorder>\r\n<LowBorder>00000000000000000000</LowBorder>\r\n</Item0>\r\n"
        "<Item1>\r\n<Color>6619135</Color>\r\n<HighBorder>00000000000000C80540</"
        "HighBorder>\r\n<LowBorder>00000000000000C80440</LowBorder>\r\n</Item1>\r\n"
        "<Item2>\r\n<Color>65408</Color>\r\n<LowBorder>00000000000000C80540</LowBorder>\r\n</Item2>\r\n"
        "</IncomeColors>\r\n"
        "<ExpenseColors>\r\n"
        "<Item0>\r\n<Color>65408</Color>\r\n<HighBorder>00000000000000C80440</"
        "HighBorder>\r\n<LowBorder>00000000000000000000</LowBorder>\r\n</Item0>\r\n"
        "<Item1>\r\n<Color>6488063</Color>\r\n<HighBorder>00000000000000A00540</"
        "HighBorder>\r\n<LowBorder>00000000000000C80440</LowBorder>\r\n</Item1>\r\n"
        "<Item2>\r\n<Color>5606655</Color>\r\n<HighBorder>00000000000000C80540</"
        "HighBorder>\r\n<LowBorder>00000000000000A00540</LowBorder>\r\n</Item2>\r\n"
        "<Item3>\r\n<Color>5329407</Color>\r\n<HighBorder>00000000000000F00540</"
        "HighBorder>\r\n<LowBorder>00000000000000C80540</LowBorder>\r\n</Item3>\r\n"
        "<Item4>\r\n<Color>9259743</Color>\r\n<LowBorder>00000000000000F00540</LowBorder>\r\n</Item4>\r\n"
        "</ExpenseColors>\r\n</Object>");
    IQueryPtr sets = RunStepSQL(QStringLiteral("SELECT Id FROM DefaultSettings"));
    TDefaultSettingsItemWriter items;
    while (sets->Next())
        items.Insert(sets->GetValue(0), QStringLiteral("Budget"), data);
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_1_1> UVLDBUpdate1_1_1Registered;
} // namespace
