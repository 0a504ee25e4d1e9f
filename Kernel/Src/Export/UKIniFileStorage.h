#pragma once
// Application storages by path, and the INI file as one. Our own reader and
// writer rather than QSettings: QSettings rewrites a whole file in its own
// order and escaping, while the program's INI file is shared with the backup
// utility and edited by hand, so every line it does not touch must stay.

#include <QString>
#include <QStringList>
#include <vector>

// Values addressed by paths of "\"-separated names; compared without regard to case.
class TCustomAppStorage
{
public:
    virtual ~TCustomAppStorage() = default;

    // A value, or any value below the path, exists.
    virtual bool PathExists(const QString &path) const = 0;
    virtual bool ValueExists(const QString &path) const = 0;
    virtual QString ReadString(const QString &path, const QString &defaultValue = QString()) const = 0;
    virtual void WriteString(const QString &path, const QString &value) = 0;
    virtual void DeleteValue(const QString &path) = 0;
    // Every value at and below the path.
    virtual void DeleteSubTree(const QString &path) = 0;
};

// An INI file held line by line. The last element of a path is the key, the
// rest the section name. Lines it does not change are written back as read.
class TIniFileStorage : public TCustomAppStorage
{
public:
    explicit TIniFileStorage(const QString &fileName);

    const QString &FileName() const { return m_fileName; }
    // False when the file does not exist; raises EKernel when it cannot be read.
    // Read as UTF-8, or as Windows-1251 when the bytes are no UTF-8 (a file from Windows).
    bool Load();
    // Writes the file in UTF-8 at once (never half-written); raises EKernel
    // when it cannot be written, a read-only file included. OwnerOnly: the
    // file is readable by its owner only, from its first byte on.
    void Save(bool ownerOnly = false) const;

    bool PathExists(const QString &path) const override;
    bool ValueExists(const QString &path) const override;
    QString ReadString(const QString &path, const QString &defaultValue = QString()) const override;
    // A value with a line break cannot be kept in an INI line and raises EKernel.
    void WriteString(const QString &path, const QString &value) override;
    void DeleteValue(const QString &path) override;
    void DeleteSubTree(const QString &path) override;

    QStringList SectionNames() const;

private:
    struct TSection
    {
        QString Header; // the "[...]" line as read
        QString Name;
        QStringList Lines;
    };

    static void SplitPath(const QString &path, QString &section, QString &key);
    int FindSection(const QString &name) const;
    static int FindKey(const TSection &section, const QString &key);

    QString m_fileName;
    QStringList m_head; // lines before the first section
    std::vector<TSection> m_sections;
    QString m_lineBreak = QStringLiteral("\n");
};
