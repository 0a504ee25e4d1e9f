#pragma once
// The tokenizer of the SQL dialect with reference paths, and the small tools
// the path resolver scans with.

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

enum TSQLTokenKind : quint8 {
    tkOther = 0,       // any other single character
    tkWord = 1,        // run of 0-9 A-Z a-z _
    tkOpenParen = 2,   // (
    tkCloseParen = 3,  // )
    tkDot = 4,         // .
    tkComma = 5,       // ,
    tkBlank = 6,       // run of characters with codes 0 to 32
    tkForward = 7,     // ->
    tkReverse = 8,     // <-
    tkForwardInner = 9, // -*
    tkReverseInner = 10, // *-
    tkParam = 11,      // :name
    tkKeyword = 12,    // and or not is between case when else exists escape
    tkString = 13,     // '...'
    tkOpenBrace = 14,  // {
    tkCloseBrace = 15, // }
    tkSelect = 16,     // SELECT
};

class TSQLToken
{
public:
    TSQLToken(int start, int length, TSQLTokenKind kind)
        : m_start(start)
        , m_length(length)
        , m_kind(kind)
    {
    }
    int Length() const { return m_length; }
    int Start() const { return m_start; } // 1-based
    TSQLTokenKind Kind() const { return m_kind; }
    int End() const { return m_start + m_length; } // 1-based position after the token

private:
    int m_start;
    int m_length;
    TSQLTokenKind m_kind;
};

class TSQLTokenizer
{
public:
    explicit TSQLTokenizer(const QString &text);
    // Reads the next token; False (and no current token) at the end of the text.
    bool Next();
    const std::optional<TSQLToken> &Token() const { return m_token; }
    int Position() const { return m_pos; }
    const QString &Text() const { return m_text; }
    QString TokenText(const TSQLToken &t) const { return m_text.mid(t.Start() - 1, t.Length()); }
    QStringView TokenView(const TSQLToken &t) const { return QStringView(m_text).mid(t.Start() - 1, t.Length()); }

private:
    QString m_text;
    int m_pos = 1;
    std::optional<TSQLToken> m_token;
};

bool IsSQLWordChar(QChar c);

// The latest tokens of a scan, at most Capacity of them.
class TRecentTokens
{
public:
    explicit TRecentTokens(int capacity);
    void Add(const TSQLToken &token);
    // 0 is the latest; nothing when fewer were added.
    std::optional<TSQLToken> Get(int n) const;

private:
    int m_capacity;
    QList<TSQLToken> m_items; // oldest first
};

// Replacements of spans of a text, added in increasing order of start.
class TStringModifier
{
public:
    explicit TStringModifier(const QString &text);
    void Replace(int start, int length, const QString &newText); // start is 1-based
    QString Apply() const;

private:
    struct TReplacement
    {
        int Start;
        int Length;
        QString NewText;
    };
    QString m_text;
    QList<TReplacement> m_items;
};
