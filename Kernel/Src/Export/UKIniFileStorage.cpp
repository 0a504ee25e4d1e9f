/*
 * Holds an INI file as raw lines, split into a head and a list of sections, so that an edit
 * changes single lines and Save joins the others back in their old order. Paths are split into
 * section and key, and both are found by a linear scan without regard to case, the first match
 * winning. Load replaces everything held; edits stay in memory until Save.
 */
#include "UKIniFileStorage.h"

#include "UKCodec.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Key and value are set only when the result is true. The first "=" divides the line, so a=b=c
// gives the key a and the value b=c. A line that starts with "=" has no key, while an empty value
// is accepted.
bool IsKeyLine(const QString &line, QString &key, QString &value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
        return false;
    const int eq = t.indexOf(u'=');
    if (eq <= 0)
        return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    return true;
}

} // namespace

TIniFileStorage::TIniFileStorage(const QString &fileName)
    : m_fileName(fileName)
{
}

bool TIniFileStorage::Load()
{
    // Cleared before the file is looked for, so a missing file leaves an empty storage that can
    // still be filled and saved.
    m_head.clear();
    m_sections.clear();
    QFile file(m_fileName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        RaiseKernelErrorFmt(KTr("Не удалось прочитать файл настроек \"%s\":\r\n%s"),
                            {m_fileName, file.errorString()});
    QByteArray bytes = file.readAll();
    // Neither decoding below sees the mark, so a header on the first line begins with "[". Save
    // does not write the mark back.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // One invalid sequence sends the whole file, not just its line, through Windows-1251.
    if (utf8.hasError())
        text = DecodeWin1251(bytes);
    // A single CRLF makes Save end every line with CRLF; otherwise it uses LF.
    m_lineBreak = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    // Text that ends in a line break splits into one empty string too many. Save adds the final
    // break again, and an empty file stays without lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        const QString t = line.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            // "[ DB ]" is found under the name DB while its header is kept as typed. Repeated
            // headers stay separate entries.
            m_sections.push_back({line, t.mid(1, t.size() - 2).trimmed(), {}});
        } else if (m_sections.empty()) {
            m_head << line;
        } else {
            m_sections.back().Lines << line;
        }
    }
    return true;
}

void TIniFileStorage::Save(bool ownerOnly) const
{
    QStringList lines = m_head;
    for (const TSection &s : m_sections) {
        lines << s.Header;
        lines << s.Lines;
    }
    QString text = lines.join(m_lineBreak);
    if (!lines.isEmpty())
        text += m_lineBreak;

    const QFileInfo info(m_fileName);
    // QSaveFile would replace a read-only file by renaming over it.
    if (info.exists() && !info.isWritable())
        RaiseKernelErrorFmt(KTr("Не удалось записать файл настроек \"%s\":\r\n%s"),
                            {m_fileName, KTr("файл доступен только для чтения")});
    // The text goes to a temporary file that replaces the old one only in commit. The chain stops
    // at the first failure, so commit is not reached after a failed step and the old file remains.
    QSaveFile file(m_fileName);
    // The new file takes the old one's permissions when it opens; a secret
    // narrows them before anything is written.
    if (!file.open(QIODevice::WriteOnly)
        || (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        || file.write(text.toUtf8()) < 0 || !file.commit())
        RaiseKernelErrorFmt(KTr("Не удалось записать файл настроек \"%s\":\r\n%s"), {m_fileName, file.errorString()});
}

void TIniFileStorage::SplitPath(const QString &path, QString &section, QString &key)
{
    // A\B\Key gives the section A\B and the key Key. Without a backslash the section is empty and
    // the whole path is the key.
    const int slash = path.lastIndexOf(u'\\');
    section = slash < 0 ? QString() : path.left(slash);
    key = path.mid(slash + 1);
}

int TIniFileStorage::FindSection(const QString &name) const
{
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (SameName(m_sections[i].Name, name))
            return int(i);
    return -1;
}

int TIniFileStorage::FindKey(const TSection &section, const QString &key)
{
    QString k, v;
    for (int i = 0; i < section.Lines.size(); ++i)
        if (IsKeyLine(section.Lines[i], k, v) && SameName(k, key))
            return i;
    return -1;
}

bool TIniFileStorage::PathExists(const QString &path) const
{
    // The trailing backslash limits the match to whole names: Filter finds [Filter\Groups] but not
    // [Filters].
    const QString prefix = path + u'\\';
    for (const TSection &s : m_sections)
        if (SameName(s.Name, path) || s.Name.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return ValueExists(path);
}

bool TIniFileStorage::ValueExists(const QString &path) const
{
    QString section, key;
    SplitPath(path, section, key);
    const int s = FindSection(section);
    return s >= 0 && FindKey(m_sections[size_t(s)], key) >= 0;
}

// The default stands in only for a missing section or key; a key with nothing after "=" reads as
// an empty string.
QString TIniFileStorage::ReadString(const QString &path, const QString &defaultValue) const
{
    QString section, key;
    SplitPath(path, section, key);
    const int s = FindSection(section);
    if (s < 0)
        return defaultValue;
    const TSection &sec = m_sections[size_t(s)];
    const int i = FindKey(sec, key);
    if (i < 0)
        return defaultValue;
    // FindKey returns only the line's index, so the line is parsed again; it is sure to be a key
    // line.
    QString k, value;
    IsKeyLine(sec.Lines[i], k, value);
    // Quotes around a value are not part of it, as Windows reads INI files.
    if (value.size() >= 2 && ((value.startsWith(u'"') && value.endsWith(u'"')) ||
                              (value.startsWith(u'\'') && value.endsWith(u'\''))))
        value = value.mid(1, value.size() - 2);
    return value;
}

void TIniFileStorage::WriteString(const QString &path, const QString &value)
{
    // Checked before any change, so a refused value leaves the storage as it was.
    if (value.contains(u'\n') || value.contains(u'\r'))
        RaiseKernelErrorFmt(KTr("Значение \"%s\" файла настроек не может содержать перевод строки"), {path});
    QString section, key;
    SplitPath(path, section, key);
    int s = FindSection(section);
    if (s < 0) {
        // A new section after a blank line, as hand-edited files look.
        if (!m_sections.empty()) {
            // The blank line goes to the section that now ends the file, unless that section
            // already ends with one.
            QStringList &last = m_sections.back().Lines;
            if (last.isEmpty() || !last.last().trimmed().isEmpty())
                last << QString();
        } else if (!m_head.isEmpty() && !m_head.last().trimmed().isEmpty()) {
            m_head << QString();
        }
        m_sections.push_back({u'[' + section + u']', section, {}});
        s = int(m_sections.size()) - 1;
    }
    // Taken only after the push_back above, which may move all sections in memory.
    TSection &sec = m_sections[size_t(s)];
    const QString line = key + u'=' + value;
    const int i = FindKey(sec, key);
    if (i >= 0) {
        // The line keeps its place but is rewritten whole: "a = 1" becomes "a=2", with the key
        // spelled as in the path.
        sec.Lines[i] = line;
        return;
    }
    // After the last key, before the blank lines that end the section.
    int at = int(sec.Lines.size());
    // For the lines a=1, blank, blank the new key goes in at index 1. A section of blank lines
    // only gets it at index 0.
    while (at > 0 && sec.Lines[at - 1].trimmed().isEmpty())
        --at;
    sec.Lines.insert(at, line);
}

void TIniFileStorage::DeleteValue(const QString &path)
{
    QString section, key;
    SplitPath(path, section, key);
    const int s = FindSection(section);
    if (s < 0)
        return;
    TSection &sec = m_sections[size_t(s)];
    const int i = FindKey(sec, key);
    // The section header stays, even when its last key goes.
    if (i >= 0)
        sec.Lines.removeAt(i);
}

void TIniFileStorage::DeleteSubTree(const QString &path)
{
    const QString prefix = path + u'\\';
    // For A\B this drops [A\B] and [A\B\C]; the call below then removes the key B from [A].
    std::erase_if(m_sections, [&](const TSection &s) {
        return SameName(s.Name, path) || s.Name.startsWith(prefix, Qt::CaseInsensitive);
    });
    DeleteValue(path);
}

QStringList TIniFileStorage::SectionNames() const
{
    QStringList names;
    for (const TSection &s : m_sections)
        names << s.Name;
    return names;
}
