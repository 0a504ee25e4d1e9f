/*
 * Parses and evaluates the small expression language used in report texts. SplitReportText cuts a
 * text into literal pieces and bracketed placeholders, and ParseReportExpr turns each placeholder
 * into a tree of nodes. EvalReportExpr walks such a tree, computing operators itself and asking
 * the caller's context for names, page numbers, aggregates and user functions. Parsing needs no
 * context, so a tree can be kept and evaluated many times. Syntax errors are raised while parsing;
 * division by zero is raised while evaluating.
 */
#include "UKReportExpr.h"

#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <cmath>

namespace {

[[noreturn]] void RaiseBadExpr(const QString &text, const QString &reason)
{
    RaiseKernelErrorFmt(KTr("Ошибка в выражении отчета \"%s\": %s"), {text, reason});
}

struct TToken
{
    enum TKind
    {
        End,
        Number,
        String,
        Name,
        Op,
    };
    TKind Kind = End;
    QString Text;
    // Offset of the token in the source text; ParsePrimary uses it to cut out the wording of call
    // arguments.
    int Start = 0;
};

bool IsNameStart(QChar c) { return c.isLetter() || c == u'_'; }
// After the first character a name may also hold digits, dots and '#', so a dotted name or PAGE#
// is a single token without brackets.
bool IsNamePart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'#'; }

// Recursive descent with one token of lookahead. m_token is always the next unread token, and each
// Parse method leaves it on the first token after what it parsed. From loosest to tightest the
// levels are OR, AND, NOT, comparison, + and -, then * / MOD, sign and primary; each calls the
// next tighter one.
class TParser
{
public:
    explicit TParser(const QString &text)
        : m_text(text)
    {
        Advance();
    }

    TReportExprNodePtr ParseAll()
    {
        TReportExprNodePtr node = ParseOr();
        // Anything left over is an error, so "1 2" is refused instead of being read as 1.
        if (m_token.Kind != TToken::End)
            RaiseBadExpr(m_text, QStringLiteral("'%1'").arg(m_token.Text));
        return node;
    }

private:
    // Skips white space and reads one token. At the end of the text the fresh token keeps its
    // default kind End, with Start equal to the text length, so the last piece can still be
    // measured.
    void Advance()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        m_token = TToken();
        m_token.Start = int(m_pos);
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text[m_pos];
        if (c.isDigit()) {
            const qsizetype start = m_pos;
            // Takes digits and dots greedily without judging them: "1.2.3" becomes one token,
            // which ParsePrimary then refuses.
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.'))
                ++m_pos;
            m_token.Kind = TToken::Number;
            m_token.Text = m_text.mid(start, m_pos - start);
        } else if (c == u'\'') {
            QString value;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    RaiseBadExpr(m_text, KTr("нет закрывающей кавычки"));
                if (m_text[m_pos] == u'\'') {
                    // A doubled quote stands for one quote inside the string: 'it''s' yields it's.
                    // A single quote ends the string.
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\'') {
                        value += u'\'';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value += m_text[m_pos++];
            }
            m_token.Kind = TToken::String;
            m_token.Text = value;
        } else if (c == u'[') {
            // A bracketed name runs to the first closing bracket and may contain spaces or
            // operators. It skips the keyword test below, so [AND] is a name, not an operator.
            const qsizetype end = m_text.indexOf(u']', m_pos);
            if (end < 0)
                RaiseBadExpr(m_text, KTr("нет закрывающей скобки"));
            m_token.Kind = TToken::Name;
            m_token.Text = m_text.mid(m_pos + 1, end - m_pos - 1).trimmed();
            m_pos = end + 1;
        } else if (IsNameStart(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && IsNamePart(m_text[m_pos]))
                ++m_pos;
            m_token.Kind = TToken::Name;
            m_token.Text = m_text.mid(start, m_pos - start);
            // Keywords are recognised in any case and stored in upper case, which is the form IsOp
            // and the evaluator compare with.
            const QString upper = m_token.Text.toUpper();
            if (upper == u"AND" || upper == u"OR" || upper == u"NOT" || upper == u"MOD") {
                m_token.Kind = TToken::Op;
                m_token.Text = upper;
            }
        } else {
            // Tried before the single characters; otherwise "<=" would be read as "<" followed by
            // "=".
            static const char *const twoChar[] = {"<>", "<=", ">="};
            for (const char *op : twoChar)
                if (QStringView(m_text).mid(m_pos, 2) == QLatin1String(op)) {
                    m_token.Kind = TToken::Op;
                    m_token.Text = QString::fromLatin1(op);
                    m_pos += 2;
                    return;
                }
            if (QStringLiteral("+-*/(),=<>").contains(c)) {
                m_token.Kind = TToken::Op;
                m_token.Text = c;
                ++m_pos;
                return;
            }
            RaiseBadExpr(m_text, QStringLiteral("'%1'").arg(c));
        }
    }

    bool IsOp(const char *op) const { return m_token.Kind == TToken::Op && m_token.Text == QLatin1String(op); }
    void Expect(const char *op)
    {
        if (!IsOp(op))
            RaiseBadExpr(m_text, QStringLiteral("'%1'").arg(QLatin1String(op)));
        Advance();
    }

    // The left operand is always Args[0] and the right one Args[1]; the evaluator relies on this
    // order.
    static TReportExprNodePtr Binary(const QString &op, TReportExprNodePtr a, TReportExprNodePtr b)
    {
        auto node = std::make_shared<TReportExprNode>();
        node->Kind = TReportExprNode::ekBinary;
        node->Name = op;
        node->Args = {std::move(a), std::move(b)};
        return node;
    }
    static TReportExprNodePtr Unary(const QString &op, TReportExprNodePtr a)
    {
        auto node = std::make_shared<TReportExprNode>();
        node->Kind = TReportExprNode::ekUnary;
        node->Name = op;
        node->Args = {std::move(a)};
        return node;
    }

    TReportExprNodePtr ParseOr()
    {
        TReportExprNodePtr left = ParseAnd();
        while (IsOp("OR")) {
            Advance();
            left = Binary(QStringLiteral("OR"), left, ParseAnd());
        }
        return left;
    }
    TReportExprNodePtr ParseAnd()
    {
        TReportExprNodePtr left = ParseNot();
        while (IsOp("AND")) {
            Advance();
            left = Binary(QStringLiteral("AND"), left, ParseNot());
        }
        return left;
    }
    // NOT binds more loosely than comparison, so NOT a = b means NOT (a = b). The recursion allows
    // NOT NOT a.
    TReportExprNodePtr ParseNot()
    {
        if (IsOp("NOT")) {
            Advance();
            return Unary(QStringLiteral("NOT"), ParseNot());
        }
        return ParseComparison();
    }
    TReportExprNodePtr ParseComparison()
    {
        TReportExprNodePtr left = ParseAdditive();
        for (const char *op : {"=", "<>", "<=", ">=", "<", ">"})
            if (IsOp(op)) {
                Advance();
                // Returns after one comparison, so they do not chain: in "1 < 2 < 3" the second
                // "<" is left unread and ParseAll refuses it.
                return Binary(QString::fromLatin1(op), left, ParseAdditive());
            }
        return left;
    }
    TReportExprNodePtr ParseAdditive()
    {
        TReportExprNodePtr left = ParseMultiplicative();
        // The loop groups from the left: 10 - 4 - 3 becomes (10 - 4) - 3 = 3. The operator is
        // copied first because Advance overwrites the token.
        while (IsOp("+") || IsOp("-")) {
            const QString op = m_token.Text;
            Advance();
            left = Binary(op, left, ParseMultiplicative());
        }
        return left;
    }
    TReportExprNodePtr ParseMultiplicative()
    {
        TReportExprNodePtr left = ParseUnary();
        while (IsOp("*") || IsOp("/") || IsOp("MOD")) {
            const QString op = m_token.Text;
            Advance();
            left = Binary(op, left, ParseUnary());
        }
        return left;
    }
    // A sign binds tighter than multiplication and may follow an operator, as in 2 * -3. A plus
    // sign leaves no node behind.
    TReportExprNodePtr ParseUnary()
    {
        if (IsOp("-")) {
            Advance();
            return Unary(QStringLiteral("-"), ParseUnary());
        }
        if (IsOp("+")) {
            Advance();
            return ParseUnary();
        }
        return ParsePrimary();
    }
    TReportExprNodePtr ParsePrimary()
    {
        auto node = std::make_shared<TReportExprNode>();
        switch (m_token.Kind) {
        case TToken::Number: {
            bool ok = false;
            if (!m_token.Text.contains(u'.')) {
                const qint64 v = m_token.Text.toLongLong(&ok);
                node->Value = v;
            }
            // Reached for numbers with a dot and for whole numbers too large for 64 bits:
            // 9223372036854775808 fails as an integer and becomes a double.
            if (!ok) {
                const double v = m_token.Text.toDouble(&ok);
                if (!ok)
                    RaiseBadExpr(m_text, m_token.Text);
                node->Value = v;
            }
            Advance();
            return node;
        }
        case TToken::String:
            node->Value = m_token.Text;
            Advance();
            return node;
        case TToken::Name: {
            const QString name = m_token.Text;
            Advance();
            // The token after the name decides: an opening parenthesis makes it a call, anything
            // else a plain name. Only the plain name keeps its spelling; call names are stored in
            // upper case.
            if (!IsOp("(")) {
                if (name.isEmpty())
                    RaiseBadExpr(m_text, QStringLiteral("[]"));
                node->Kind = TReportExprNode::ekName;
                node->Name = name;
                return node;
            }
            node->Kind = TReportExprNode::ekCall;
            node->Name = name.toUpper();
            Advance();
            if (!IsOp(")"))
                for (;;) {
                    const int start = m_token.Start;
                    node->Args << ParseOr();
                    // After the argument is parsed, m_token is the comma or parenthesis behind it,
                    // so the difference of offsets is the argument's own wording. In "F(a + 1, b)"
                    // the first argument starts at 2 and the comma is at 7, which gives "a + 1".
                    node->ArgTexts << m_text.mid(start, m_token.Start - start).trimmed();
                    if (!IsOp(","))
                        break;
                    Advance();
                }
            Expect(")");
            // An aggregate takes exactly one argument, except that COUNT may have none. Other
            // functions take up to three, the number the evaluator pads their lists to.
            const bool aggregate = IsReportAggregate(node->Name);
            if (aggregate ? node->Args.size() > 1 || (node->Args.isEmpty() && node->Name != u"COUNT")
                          : node->Args.size() > 3)
                RaiseBadExpr(m_text, node->Name);
            return node;
        }
        case TToken::Op:
            if (IsOp("(")) {
                Advance();
                // Parentheses produce no node of their own; the grouping is already in the shape
                // of the tree.
                TReportExprNodePtr inner = ParseOr();
                Expect(")");
                return inner;
            }
            RaiseBadExpr(m_text, QStringLiteral("'%1'").arg(m_token.Text));
        case TToken::End:
            break;
        }
        RaiseBadExpr(m_text, KTr("неожиданный конец"));
    }

    QString m_text;
    qsizetype m_pos = 0;
    TToken m_token;
};

bool IsDateLike(const TVariant &v) { return v.Type() == TVarType::DateTime; }
bool IsNumberLike(const TVariant &v) { return v.IsNumeric() || IsDateLike(v) || v.Type() == TVarType::Boolean; }

// Returns a negative, zero or positive number. Two empty values are equal, and an empty one sorts
// before any other. Numbers, dates and booleans compare as doubles; any other pair compares as
// text, case-sensitively, so the string "10" comes before the number 9.
int Compare(const TVariant &a, const TVariant &b)
{
    if (a.IsNullOrEmpty() || b.IsNullOrEmpty()) {
        if (a.IsNullOrEmpty() && b.IsNullOrEmpty())
            return 0;
        return a.IsNullOrEmpty() ? -1 : 1;
    }
    if (IsNumberLike(a) && IsNumberLike(b)) {
        const double x = a.AsDouble(), y = b.AsDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return a.AsString().compare(b.AsString());
}

TVariant Arithmetic(const QString &op, const TVariant &a, const TVariant &b)
{
    // One string operand is enough to make "+" a concatenation. The other operators have no string
    // form and go on to convert their operands to numbers.
    if (op == u"+" && (a.Type() == TVarType::String || b.Type() == TVarType::String))
        return a.AsString() + b.AsString();
    // An empty operand does not force floating point, so the result stays an integer when the
    // other side is ordinal or empty too.
    const bool integral = (a.IsOrdinal() || a.IsNullOrEmpty()) && (b.IsOrdinal() || b.IsNullOrEmpty());
    if (op == u"/" || op == u"MOD") {
        // Checked before either operation, since an integer remainder by zero is undefined
        // behaviour in C++.
        if (b.AsDouble() == 0)
            RaiseKernelError(KTr("Деление на ноль в выражении отчета."));
        if (op == u"MOD")
            return integral ? TVariant(a.AsInt64() % b.AsInt64()) : TVariant(std::fmod(a.AsDouble(), b.AsDouble()));
        // Division gives a double even for two integers: 7 / 2 is 3.5, while 7 MOD 2 is the
        // integer 1.
        return a.AsDouble() / b.AsDouble();
    }
    if (integral) {
        const qint64 x = a.AsInt64(), y = b.AsInt64();
        // Whatever is neither "+" nor "-" is multiplied here, so a new operator has to be handled
        // before this point.
        return op == u"+" ? x + y : op == u"-" ? x - y : x * y;
    }
    const double x = a.AsDouble(), y = b.AsDouble();
    return op == u"+" ? x + y : op == u"-" ? x - y : x * y;
}

// A user function may answer a literal ('…') that stands for its text.
TVariant LiteralResult(const TVariant &v)
{
    if (v.Type() != TVarType::String)
        return v;
    const QString s = v.AsString();
    // The length test matters for a lone quote, which both starts and ends with one and would
    // otherwise be unwrapped to nothing.
    if (s.size() < 2 || !s.startsWith(u'\'') || !s.endsWith(u'\''))
        return v;
    return s.mid(1, s.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

} // namespace

// Expects the name in upper case, as the parser stores call names. The parser uses this to check
// argument counts, the evaluator to choose the context method.
bool IsReportAggregate(const QString &upperName)
{
    return upperName == u"SUM" || upperName == u"COUNT" || upperName == u"MIN" || upperName == u"MAX" ||
           upperName == u"AVG";
}

TReportExprNodePtr ParseReportExpr(const QString &text)
{
    return TParser(text).ParseAll();
}

// Parses the text on each call; for repeated evaluation, parse once and use the overload that
// takes a node.
TVariant EvalReportExpr(const QString &text, IReportExprContext &context)
{
    return EvalReportExpr(*ParseReportExpr(text), context);
}

TVariant EvalReportExpr(const TReportExprNode &node, IReportExprContext &context)
{
    switch (node.Kind) {
    case TReportExprNode::ekLiteral:
        return node.Value;
    case TReportExprNode::ekName: {
        // Built-in names are matched first and in any case, even when bracketed, so the context is
        // never asked for a field called Date. Other names reach it as they were written.
        const QString upper = node.Name.toUpper();
        if (upper == u"DATE")
            return Date();
        if (upper == u"TIME")
            return TimeOf(Now());
        if (upper == u"PAGE#")
            return context.PageNumber();
        if (upper == u"TOTALPAGES")
            return context.TotalPages();
        return context.NameValue(node.Name);
    }
    case TReportExprNode::ekUnary: {
        const TVariant v = EvalReportExpr(*node.Args[0], context);
        if (node.Name == u"NOT")
            return !v.AsBoolean();
        // Ordinal values are negated as integers, so that the result keeps an integer type.
        if (v.IsOrdinal())
            return -v.AsInt64();
        return -v.AsDouble();
    }
    case TReportExprNode::ekBinary: {
        const TVariant a = EvalReportExpr(*node.Args[0], context);
        if (node.Name == u"AND" || node.Name == u"OR") {
            // Both sides are evaluated before they are combined, so an error in the right operand
            // is raised even if the left one already decides the result.
            const TVariant b = EvalReportExpr(*node.Args[1], context);
            return node.Name == u"AND" ? a.AsBoolean() && b.AsBoolean() : a.AsBoolean() || b.AsBoolean();
        }
        const TVariant b = EvalReportExpr(*node.Args[1], context);
        if (node.Name == u"=")
            return Compare(a, b) == 0;
        if (node.Name == u"<>")
            return Compare(a, b) != 0;
        if (node.Name == u"<")
            return Compare(a, b) < 0;
        if (node.Name == u">")
            return Compare(a, b) > 0;
        if (node.Name == u"<=")
            return Compare(a, b) <= 0;
        if (node.Name == u">=")
            return Compare(a, b) >= 0;
        return Arithmetic(node.Name, a, b);
    }
    case TReportExprNode::ekCall: {
        // The argument of an aggregate is passed as an unevaluated tree, leaving its evaluation to
        // the context. A null pointer stands for COUNT without an argument.
        if (IsReportAggregate(node.Name))
            return context.Aggregate(node.Name, node.Args.isEmpty() ? nullptr : node.Args[0].get());
        TVariantDynArray args;
        for (const TReportExprNodePtr &arg : node.Args)
            args << EvalReportExpr(*arg, context);
        QStringList texts = node.ArgTexts;
        // User functions receive three values and three texts whatever the call supplied: F(a)
        // passes a and two unassigned values. Both lists grow together because the parser stores
        // one text per argument.
        while (args.size() < 3) {
            args << TVariant();
            texts << QString();
        }
        return LiteralResult(context.UserFunction(node.Name, args, texts));
    }
    }
    return {};
}

// Splits a text into parts in their original order: "Total: [SUM(x)] pcs" gives the literal
// "Total: ", the parsed SUM(x) and the literal " pcs". A literal part has a null expression. An
// empty text gives no parts, and a closing bracket outside a placeholder is ordinary text.
QList<TReportTextPart> SplitReportText(const QString &text)
{
    QList<TReportTextPart> parts;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'[') {
            literal += text[i++];
            continue;
        }
        // The placeholder ends at its matching bracket; quotes may hold brackets.
        int depth = 0;
        // Brackets within quotes are not counted. A doubled quote flips the flag twice and so
        // leaves it unchanged. In "[[Unit Price] * 2]" the depth reaches 2, and only the last
        // bracket ends the placeholder.
        bool quoted = false;
        qsizetype j = i;
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            if (c == u'\'')
                quoted = !quoted;
            else if (!quoted && c == u'[')
                ++depth;
            else if (!quoted && c == u']' && --depth == 0)
                break;
        }
        if (j >= text.size())
            RaiseBadExpr(text, KTr("нет закрывающей скобки"));
        if (!literal.isEmpty())
            parts << TReportTextPart{literal, nullptr};
        literal.clear();
        // The outer brackets are dropped before parsing, so "[[Unit Price] * 2]" is parsed as
        // "[Unit Price] * 2". An empty placeholder is refused by the parser.
        parts << TReportTextPart{QString(), ParseReportExpr(text.mid(i + 1, j - i - 1))};
        i = j + 1;
    }
    if (!literal.isEmpty())
        parts << TReportTextPart{literal, nullptr};
    return parts;
}
