/*
 * Evaluates report expressions given as text against a small table context and compares the
 * results as strings. EvalReportExpr parses the text and turns to the context for names,
 * aggregates, user functions and page numbers, while literals and operators need nothing from it.
 * SplitReportText does the step before that, cutting a text into literal parts and bracketed
 * expressions. Malformed input is expected to raise EKernel from either of them.
 */
#include "UKReportExpr.h"

#include "UKException.h"
#include "UKSysUtils.h"

#include <gtest/gtest.h>

namespace {

// Names from a table; user functions write down their evaluated arguments.
class TTableContext : public IReportExprContext
{
public:
    // A name that is not in the table yields a default TVariant, which is how the cases get an
    // empty value.
    QHash<QString, TVariant> Names;
    QStringList Calls;
    TVariant FunctionResult;

    TVariant NameValue(const QString &name) override { return Names.value(name); }
    // Returns a description instead of a real total, so a case can see which function name and
    // argument arrived; arg is null for a call without an argument, such as COUNT().
    TVariant Aggregate(const QString &function, const TReportExprNode *arg) override
    {
        return function + QStringLiteral("(") + (arg ? EvalReportExpr(*arg, *this).AsString() : QString()) +
               QStringLiteral(")");
    }
    // Records one line per call as name:values:texts, with the parts joined by | and a dash for an
    // empty value, so that padding arguments stay visible.
    TVariant UserFunction(const QString &name, const TVariantDynArray &args, const QStringList &texts) override
    {
        QStringList values;
        for (const TVariant &a : args)
            values << (a.IsEmpty() ? QStringLiteral("-") : a.AsString());
        Calls << name + QStringLiteral(":") + values.join(u'|') + QStringLiteral(":") + texts.join(u'|');
        return FunctionResult;
    }
    int PageNumber() override { return 3; }
    int TotalPages() override { return 7; }
};

QString Text(const TVariant &v)
{
    // Emptiness is tested first so that a missing value cannot pass for an empty string. Doubles
    // go through QString::number, which drops trailing zeros, so 24.0 compares as 24.
    if (v.IsEmpty())
        return QStringLiteral("<empty>");
    if (v.Type() == TVarType::Boolean)
        return v.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.Type() == TVarType::Double)
        return QString::number(v.AsDouble());
    return v.AsString();
}

} // namespace

TEST(ReportExpr, EvaluatesLiteralsNamesOperatorsAndBuiltIns)
{
    TTableContext context;
    context.Names = {{"Total", 12.5}, {"Qty", 4}, {"Comm.Parent", 7}, {"Имя", "Хлеб"}, {"With Blank", "b"}};
    // Several rows fix precedence: Total * 2 - Qty / 4 is 25 - 1 = 24, and -Qty + 10 mod 4 is -4 +
    // 2 = -2, since mod binds tighter than plus. An empty value does not equal 0, and function
    // names reach the context in upper case.
    const std::pair<const char *, const char *> cases[] = {
        {"'it''s'", "it's"},
        {"42", "42"},
        {"1.25", "1.25"},
        {"Comm.Parent", "7"},
        {"[Comm.Parent] + 1", "8"},
        {"[With Blank]", "b"},
        {"Имя + ' ' + Qty", "Хлеб 4"},
        {"Total * 2 - Qty / 4", "24"},
        {"-Qty + 10 mod 4", "-2"},
        {"(1 + 2) * 3", "9"},
        {"7 / 2", "3.5"},
        {"Qty = 4", "true"},
        {"Qty <> 4", "false"},
        {"Total >= 12.5 and Qty < 5", "true"},
        {"Total > 20 or not (Qty <= 3)", "true"},
        {"'abc' < 'abd'", "true"},
        {"Missing", "<empty>"},
        {"Missing = 0", "false"},
        {"PAGE#", "3"},
        {"[TOTALPAGES]", "7"},
        {"sum(Total * 2)", "SUM(25)"},
        {"COUNT()", "COUNT()"},
    };
    for (const auto &[expr, expected] : cases)
        EXPECT_EQ(Text(EvalReportExpr(QString::fromUtf8(expr), context)), QString::fromUtf8(expected)) << expr;
    // Kept out of the table because its expected value changes from day to day.
    EXPECT_EQ(EvalReportExpr(QStringLiteral("DATE"), context).AsDateTime().Value, Date().Value);
}

TEST(ReportExpr, UserFunctionsGetEvaluatedArgumentsAndALiteralResultIsItsText)
{
    TTableContext context;
    context.Names = {{"Qty", 4}};
    // A string result that is itself a quoted literal is unquoted: the outer quotes go and each
    // doubled quote becomes one.
    context.FunctionResult = QStringLiteral("'хлеб, ''молоко'''");
    EXPECT_EQ(EvalReportExpr(QStringLiteral("List(Qty * 2, 'a')"), context).AsString(), "хлеб, 'молоко'");
    // Two arguments arrive as three: 4 * 2 = 8, then a, then an empty value with an empty source
    // text. The source texts keep their own spelling, quotes included.
    EXPECT_EQ(context.Calls, QStringList({"LIST:8|a|-:Qty * 2|'a'|"}));
    context.FunctionResult = 5;
    EXPECT_EQ(EvalReportExpr(QStringLiteral("F() + 1"), context).AsInt64(), 6);
}

TEST(ReportExpr, ABadExpressionNamesItself)
{
    TTableContext context;
    // Covers a missing operand, an unclosed quote and parenthesis, a fourth argument to a user
    // function, a second one to an aggregate, an unknown character and empty brackets.
    for (const char *expr : {"1 +", "'open", "(1", "F(1, 2, 3, 4)", "SUM(1, 2)", "1 $ 2", "[]"}) {
        try {
            EvalReportExpr(QString::fromUtf8(expr), context);
            ADD_FAILURE() << expr;
        } catch (const EKernel &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(expr))) << e.what();
        }
    }
    // Division by zero is well formed and fails in evaluation, so just the exception class is
    // checked here, not its text.
    EXPECT_THROW(EvalReportExpr(QStringLiteral("1 / 0"), context), EKernel);
}

TEST(ReportExpr, TextPlaceholdersMayHoldBracketsAndQuotes)
{
    TTableContext context;
    context.Names = {{"Total", 3}};
    QString out;
    // The closing bracket is found by nesting and quoting: [[Total] * 2] holds [Total] * 2, which
    // is 6, and the bracket inside quotes in [']'] does not end the placeholder. A part without
    // Expr is plain text.
    for (const TReportTextPart &part : SplitReportText(QStringLiteral("Итого [[Total] * 2] из [']'] шт.")))
        out += part.Expr ? Text(EvalReportExpr(*part.Expr, context)) : part.Literal;
    EXPECT_EQ(out, "Итого 6 из ] шт.");
    // An unclosed placeholder is refused while splitting, before anything is evaluated.
    EXPECT_THROW(SplitReportText(QStringLiteral("a [Total")), EKernel);
}
