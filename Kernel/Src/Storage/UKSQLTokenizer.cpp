/*
 * Splits SQL text with reference paths into tokens and provides two helpers for scanning and
 * rewriting it. Next classifies the character at the current position, extends the token as far as
 * its kind allows and moves the position past it, so the tokens cover the text without gaps. Token
 * positions are 1-based, as are the starts TStringModifier takes, so a token's Start and Length
 * can be passed to Replace directly.
 */
#include "UKSQLTokenizer.h"
#include "UKException.h"

#include <QSet>

namespace {
const QSet<QString> &Keywords()
{
    // Kept upper-cased: the set compares without regard to case.
    static const QSet<QString> words = {QStringLiteral("AND"),  QStringLiteral("OR"),     QStringLiteral("NOT"),
                                        QStringLiteral("IS"),   QStringLiteral("BETWEEN"), QStringLiteral("CASE"),
                                        QStringLiteral("WHEN"), QStringLiteral("ELSE"),   QStringLiteral("EXISTS"),
                                        QStringLiteral("ESCAPE")};
    return words;
}

bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}
} // namespace

// ASCII only: an accented or Cyrillic letter is no word character, and Next returns it alone as
// tkOther.
bool IsSQLWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

TSQLTokenizer::TSQLTokenizer(const QString &text)
    : m_text(text)
{
}

bool TSQLTokenizer::Next()
{
    const int n = int(m_text.size());
    if (m_pos > n) {
        m_token.reset();
        return false;
    }
    const int i = m_pos - 1; // 0-based
    const QChar c = m_text.at(i);
    int len = 1;
    TSQLTokenKind kind = tkOther;
    // Past the end it gives the null character, which equals none of the characters compared
    // below, so looking ahead needs no bounds check.
    auto at = [&](int k) { return k < n ? m_text.at(k) : QChar(); };

    if (IsSQLWordChar(c)) {
        while (i + len < n && IsSQLWordChar(m_text.at(i + len)))
            ++len;
        // Upper-cased for the lookup and for the SELECT test, so that "and" and "And" are both
        // keywords; the token itself still refers to the text as written.
        const QString word = m_text.mid(i, len).toUpper();
        if (Keywords().contains(word))
            kind = tkKeyword;
        else if (word == QLatin1String("SELECT"))
            kind = tkSelect;
        else
            kind = tkWord;
    } else if (IsBlank(c)) {
        while (i + len < n && IsBlank(m_text.at(i + len)))
            ++len;
        kind = tkBlank;
    } else {
        switch (c.unicode()) {
        case '\'': {
            kind = tkString;
            int k = i + 1;
            for (;;) {
                if (k >= n) { // unterminated: runs to the end
                    len = n - i;
                    break;
                }
                if (m_text.at(k) == QLatin1Char('\'')) {
                    // A doubled quote is part of the string. In 'it''s' the quote at index 3 is
                    // followed by another, so k jumps to 5, and the quote at 6 closes the token
                    // with length 7.
                    if (at(k + 1) == QLatin1Char('\'')) {
                        k += 2;
                        continue;
                    }
                    len = k - i + 1;
                    break;
                }
                ++k;
            }
            break;
        }
        case '(': kind = tkOpenParen; break;
        case ')': kind = tkCloseParen; break;
        case '.': kind = tkDot; break;
        case ',': kind = tkComma; break;
        case '{': kind = tkOpenBrace; break;
        case '}': kind = tkCloseBrace; break;
        case ':':
            kind = tkParam;
            // Further colons belong to the name, so :a:b is one token; a colon with nothing
            // suitable after it is a tkParam of length 1.
            while (i + len < n && (IsSQLWordChar(m_text.at(i + len)) || m_text.at(i + len) == QLatin1Char(':')))
                ++len;
            break;
        // An arrow needs both characters; a "-", "*" or "<" followed by anything else stays
        // tkOther with length 1.
        case '-':
            if (at(i + 1) == QLatin1Char('>')) {
                kind = tkForward;
                len = 2;
            } else if (at(i + 1) == QLatin1Char('*')) {
                kind = tkForwardInner;
                len = 2;
            }
            break;
        case '*':
            if (at(i + 1) == QLatin1Char('-')) {
                kind = tkReverseInner;
                len = 2;
            }
            break;
        case '<':
            if (at(i + 1) == QLatin1Char('-')) {
                kind = tkReverse;
                len = 2;
            }
            break;
        default: break;
        }
    }
    // The length is at least 1, so each call advances. For "a->b" the tokens start at 1, 2 and 4,
    // and the position ends at 5, past the text.
    m_token = TSQLToken(m_pos, len, kind);
    m_pos += len;
    return true;
}

TRecentTokens::TRecentTokens(int capacity)
    : m_capacity(capacity)
{
    // Add relies on this: with capacity 0 it would remove from an empty list, and a negative
    // capacity would never equal the size, leaving the list unlimited.
    if (capacity <= 0)
        RaiseKernelError(QStringLiteral("TRecentTokens: the capacity must be positive"));
}

void TRecentTokens::Add(const TSQLToken &token)
{
    if (m_items.size() == m_capacity)
        m_items.removeFirst();
    m_items.append(token);
}

std::optional<TSQLToken> TRecentTokens::Get(int n) const
{
    if (n < 0 || n >= m_items.size())
        return std::nullopt;
    return m_items.at(m_items.size() - 1 - n);
}

TStringModifier::TStringModifier(const QString &text)
    : m_text(text)
{
}

void TStringModifier::Replace(int start, int length, const QString &newText)
{
    // A replacement may start exactly where the previous one ends, but must not overlap it; Apply
    // depends on this order.
    if (!m_items.isEmpty() && start < m_items.last().Start + m_items.last().Length)
        RaiseKernelError(QStringLiteral("TStringModifier: replacements must be added in increasing order"));
    m_items.append({start, length, newText});
}

QString TStringModifier::Apply() const
{
    QString s = m_text;
    // Goes from last to first, because a new text of another length shifts all that follows it. In
    // "abcd", replacing 1 by "xx" and 3 by "y" gives "abyd", then "xxbyd".
    for (auto it = m_items.crbegin(); it != m_items.crend(); ++it)
        s.replace(it->Start - 1, it->Length, it->NewText);
    return s;
}
