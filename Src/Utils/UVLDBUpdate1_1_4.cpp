/*
 * Turns column settings embedded as escaped XML into ordinary elements of the surrounding settings
 * text. Execute reads every UserSettings row, lets UnwrapColumnSettings edit the text in place and
 * writes back only the rows that it reports as changed.
 */
#include "UVLDBUpdate1_1_4.h"

#include "UKTranslate.h"

#include <algorithm>

bool UnwrapColumnSettings(QString &data)
{
    static const QString opening = QStringLiteral(
        "<Value>&lt;?xml version=&quot;1.0&quot; encoding=&quot;iso-8859-1&quot;?&gt;\r\n&lt;Object&gt;");
    // Both markers must match character for character, line breaks included; a block written
    // differently is left alone.
    static const QString closing = QStringLiteral("&lt;/Object&gt;\r\n</Value>");
    bool changed = false;
    // Each round removes more than it inserts, so the loop ends.
    for (qsizetype at = data.indexOf(opening); at >= 0; at = data.indexOf(opening)) {
        const qsizetype innerStart = at + opening.size();
        const qsizetype close = data.indexOf(closing, innerStart);
        // An opening without its closing ends the search; blocks already unwrapped stay so and are
        // still reported.
        if (close < 0)
            break;
        QString inner = data.mid(innerStart, close - innerStart);
        // Only the angle brackets are unescaped; other entities remain as they stand.
        inner.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        // The block goes with the one character after it.
        const qsizetype end = std::min(data.size(), close + closing.size() + 1);
        data.replace(at, end - at, QStringLiteral("<Columns>") + inner + QStringLiteral("</Columns>"));
        changed = true;
    }
    return changed;
}

TDBUpdate1_1_4::TDBUpdate1_1_4()
    : TDBUpdateStep(1, 1, 4, false)
{
}

QString TDBUpdate1_1_4::GetDescription()
{
    return KTr("Преобразование настроек столбцов");
}

void TDBUpdate1_1_4::Execute()
{
    IQueryPtr rows = RunStepSQL(QStringLiteral("SELECT Id, Data FROM UserSettings"));
    IQueryPtr update = PrepareStepSQL(QStringLiteral("UPDATE UserSettings SET Data = :Data WHERE Id = :Id"));
    while (rows->Next()) {
        QString data = rows->GetValue(1).AsString();
        if (!UnwrapColumnSettings(data))
            continue;
        update->SetParamValueByName(QStringLiteral("Data"), data);
        update->SetParamValueByName(QStringLiteral("Id"), rows->GetValue(0));
        update->Execute();
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_1_4> UVLDBUpdate1_1_4Registered;
} // namespace
