#pragma once
// Expressions of report templates: literals ('text', quotes doubled; numbers),
// names (a dotted path such as Comm.Parent is one name; [Any name] in
// brackets too), arithmetic, comparisons, and/or/not, the built-ins DATE,
// TIME, PAGE#, TOTALPAGES, the aggregates SUM, COUNT, MIN, MAX, AVG and user
// functions of up to three arguments. The context answers names, aggregates
// and user functions; a user function's arguments are evaluated first.

#include "UKVariant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct TReportExprNode;
using TReportExprNodePtr = std::shared_ptr<const TReportExprNode>;

struct TReportExprNode
{
    enum TKind
    {
        ekLiteral,
        ekName,
        ekUnary,
        ekBinary,
        ekCall,
    };
    TKind Kind = ekLiteral;
    TVariant Value;  // literals
    QString Name;    // names, operators ("-", "NOT", "+", "AND" ...), functions (upper case)
    QList<TReportExprNodePtr> Args;
    QStringList ArgTexts; // calls: the arguments as written
};

class IReportExprContext
{
public:
    virtual ~IReportExprContext() = default;
    virtual TVariant NameValue(const QString &name) = 0;
    // SUM, COUNT, MIN, MAX, AVG; Arg is nil for COUNT().
    virtual TVariant Aggregate(const QString &function, const TReportExprNode *arg) = 0;
    virtual TVariant UserFunction(const QString &name, const TVariantDynArray &args, const QStringList &argTexts) = 0;
    virtual int PageNumber() = 0;
    virtual int TotalPages() = 0;
};

bool IsReportAggregate(const QString &upperName);
// Raises EKernel naming the expression when it cannot be read.
TReportExprNodePtr ParseReportExpr(const QString &text);
TVariant EvalReportExpr(const TReportExprNode &node, IReportExprContext &context);
TVariant EvalReportExpr(const QString &text, IReportExprContext &context);

// A text with "[expression]" placeholders, cut into literal runs and expressions.
struct TReportTextPart
{
    QString Literal;
    TReportExprNodePtr Expr; // nil for a literal run
};
QList<TReportTextPart> SplitReportText(const QString &text);
