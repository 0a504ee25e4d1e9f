/*
 * Tracked objects report their destruction through an int that the test owns, and the fillers
 * count how often a container asks them for a value. The object fillers pass their counter pointer
 * on to every object they make, so one int covers them all. Tag holds the text the object was made
 * with, which for a filler's objects is the requested key, so a test can see its exact spelling.
 */
#pragma once
// Objects and fillers that count what the containers do with them.

#include "UKMap.h"
#include "UKObject.h"
#include "UKSparseArray.h"

#include <QString>

// Counts its destructions into a shared counter.
class TTrackedObject : public TObject
{
public:
    explicit TTrackedObject(int *destroyed, QString tag = {})
        : Tag(std::move(tag))
        , m_destroyed(destroyed)
    {
    }
    // The counter is written through a raw pointer, so it must outlive every object that points to
    // it.
    ~TTrackedObject() override { ++*m_destroyed; }
    QString Tag;

private:
    int *m_destroyed;
};

class TTrackedInterface : public IInterface
{
public:
    explicit TTrackedInterface(QString tag)
        : Tag(std::move(tag))
    {
    }
    QString Tag;
};

class TCountingObjectArrayFiller : public IObjectSparseArrayFiller
{
public:
    explicit TCountingObjectArrayFiller(int *destroyed)
        : m_destroyed(destroyed)
    {
    }
    TObject *CreateObject(qint64 key) override
    {
        // Counted before the key check, so a call that throws is counted too.
        ++Calls;
        if (key < 0)
            throw EKernel(QStringLiteral("no object for a negative key"));
        return new TTrackedObject(m_destroyed, QString::number(key));
    }
    int Calls = 0;

private:
    int *m_destroyed;
};

class TCountingStringArrayFiller : public IStringSparseArrayFiller
{
public:
    QString GetString(qint64 key) override
    {
        ++Calls;
        return QStringLiteral("#%1").arg(key);
    }
    int Calls = 0;
};

class TCountingObjectMapFiller : public IObjectMapFiller
{
public:
    explicit TCountingObjectMapFiller(int *destroyed)
        : m_destroyed(destroyed)
    {
    }
    TObject *CreateObject(const QString &key) override
    {
        ++Calls;
        return new TTrackedObject(m_destroyed, key);
    }
    int Calls = 0;

private:
    int *m_destroyed;
};

class TCountingInterfaceMapFiller : public IInterfaceMapFiller
{
public:
    IInterfacePtr CreateInterface(const QString &key) override
    {
        ++Calls;
        return std::make_shared<TTrackedInterface>(key);
    }
    int Calls = 0;
};
