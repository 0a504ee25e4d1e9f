#pragma once
// An XML application storage kept in memory: values live at paths such as
// "Filter\CommGroups", each the text of the element CommGroups inside the
// element Filter under the root element. Schema updates use it to read and
// rewrite settings texts of older versions.

#include "UKObject.h"

#include <QDomDocument>
#include <QString>

class TMemoryXMLStorage : public TObject
{
    K_CLASS(TMemoryXMLStorage, TObject)
public:
    TMemoryXMLStorage();

    // Replaces the document; a text that is not XML leaves an empty document.
    bool LoadFromText(const QString &text);
    QString AsText() const;

    QString RootNodeName() const;
    void SetRootNodeName(const QString &name);

    bool ValueExists(const QString &path) const;
    QString ReadString(const QString &path, const QString &defaultValue = QString()) const;
    void WriteString(const QString &path, const QString &value);
    int ReadInteger(const QString &path, int defaultValue = 0) const;
    void WriteInteger(const QString &path, int value);
    void DeleteValue(const QString &path);

private:
    QDomElement Root();
    QDomElement Find(const QString &path) const;

    QDomDocument m_doc;
};
