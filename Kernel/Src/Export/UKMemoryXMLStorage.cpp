/*
 * Maps paths onto nested elements of a DOM document held in memory. Reading and deleting go
 * through Find, which creates nothing; writing starts at Root and adds the elements that are
 * missing. Qt's DOM objects are handles to shared nodes, so a change made through a returned
 * element changes m_doc itself. Element names are compared with regard to case, and the first
 * child of a name is the one used.
 */
#include "UKMemoryXMLStorage.h"

#include <QRegularExpression>

namespace {
QStringList PathParts(const QString &path)
{
    // Either slash separates and empty parts vanish, so \Filter//CommGroups gives Filter and
    // CommGroups.
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    return path.split(separators, Qt::SkipEmptyParts);
}
} // namespace

TMemoryXMLStorage::TMemoryXMLStorage()
{
    SetRootNodeName(QStringLiteral("Configuration"));
}

bool TMemoryXMLStorage::LoadFromText(const QString &text)
{
    // Remembered before parsing, so that after a failure the new empty document has the same root
    // name.
    const QString root = RootNodeName();
    QDomDocument doc;
    if (!doc.setContent(text)) {
        m_doc = QDomDocument();
        SetRootNodeName(root);
        return false;
    }
    m_doc = doc;
    return true;
}

QString TMemoryXMLStorage::AsText() const
{
    return m_doc.toString(1);
}

QString TMemoryXMLStorage::RootNodeName() const
{
    const QDomElement root = m_doc.documentElement();
    return root.isNull() ? QString() : root.tagName();
}

void TMemoryXMLStorage::SetRootNodeName(const QString &name)
{
    QDomElement root = m_doc.documentElement();
    if (root.isNull()) {
        m_doc.appendChild(m_doc.createElement(name));
        return;
    }
    // Renames the element in place; its children stay.
    root.setTagName(name);
}

QDomElement TMemoryXMLStorage::Root()
{
    if (m_doc.documentElement().isNull())
        SetRootNodeName(QStringLiteral("Configuration"));
    return m_doc.documentElement();
}

QDomElement TMemoryXMLStorage::Find(const QString &path) const
{
    // An empty path yields the root, a missing step a null element.
    QDomElement e = m_doc.documentElement();
    for (const QString &part : PathParts(path)) {
        if (e.isNull())
            break;
        e = e.firstChildElement(part);
    }
    return e;
}

bool TMemoryXMLStorage::ValueExists(const QString &path) const
{
    // The root is no value, so an empty path does not exist here. An element with only child
    // elements does.
    return !PathParts(path).isEmpty() && !Find(path).isNull();
}

QString TMemoryXMLStorage::ReadString(const QString &path, const QString &defaultValue) const
{
    if (!ValueExists(path))
        return defaultValue;
    return Find(path).text();
}

void TMemoryXMLStorage::WriteString(const QString &path, const QString &value)
{
    QDomElement e = Root();
    for (const QString &part : PathParts(path)) {
        QDomElement child = e.firstChildElement(part);
        if (child.isNull())
            child = e.appendChild(m_doc.createElement(part)).toElement();
        e = child;
    }
    // The value is the element's only content; the writer escapes it.
    while (!e.firstChild().isNull())
        e.removeChild(e.firstChild());
    e.appendChild(m_doc.createTextNode(value));
}

int TMemoryXMLStorage::ReadInteger(const QString &path, int defaultValue) const
{
    bool ok = false;
    const int v = ReadString(path).trimmed().toInt(&ok);
    // The default covers a missing element, empty or non-numeric text and a number outside the
    // range of int.
    return ok ? v : defaultValue;
}

void TMemoryXMLStorage::WriteInteger(const QString &path, int value)
{
    WriteString(path, QString::number(value));
}

void TMemoryXMLStorage::DeleteValue(const QString &path)
{
    QDomElement e = Find(path);
    // Removes the element with everything below it. The root is spared, so an empty path deletes
    // nothing.
    if (!e.isNull() && e != m_doc.documentElement())
        e.parentNode().removeChild(e);
}
