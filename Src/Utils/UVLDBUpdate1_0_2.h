#pragma once
// Update step 1.0.2: the commodity-group selections kept in the settings of
// four report dialogs become the smallest list of groups that covers the same
// leaf groups.

#include "UVLDBUpdateStep.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The commodity-group tree: child group ids (as text) by parent key, in the
// order the database returned them.
class TCommGroups
{
public:
    // The key of the groups without a parent.
    static QString RootKey();

    // Reads the tree of the process-wide storage.
    TCommGroups();

    // The ";"-separated selection of group ids, rewritten.
    QString Rewrite(const QString &value) const;

private:
    bool FullySelected(const QString &key, const QSet<QString> &selected, QSet<QString> &path) const;
    void Visit(const QString &key, const QSet<QString> &selected, QSet<QString> &path, QStringList &out) const;

    QHash<QString, QStringList> m_children;
};

class TDBUpdate1_0_2 : public TDBUpdateStep
{
public:
    TDBUpdate1_0_2();
    QString GetDescription() override;
    void Execute() override;
};
