#pragma once
// A private temporary folder of one run (/tmp/<program>-XXXXXX), held by the
// run while it lives, so that a later run can tell the folders of killed runs
// from those of live ones and remove them.

#include <QString>
#include <QTemporaryDir>

class TRunFolder
{
public:
    TRunFolder();
    ~TRunFolder();
    TRunFolder(const TRunFolder &) = delete;
    TRunFolder &operator=(const TRunFolder &) = delete;

    bool IsValid() const { return m_dir.isValid() && m_holdFd >= 0; }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    int m_holdFd = -1;
};

// Removes the run folders of this program that this user's killed runs left:
// only folders of the user's own that no live run holds (a folder made before
// runs held theirs counts once it is a day old).
void RemoveStaleRunFolders();
