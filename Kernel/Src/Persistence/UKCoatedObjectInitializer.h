/*
 * Declares an interface whose one method works on a coated object, an interface for an ordered,
 * editable list of such initializers, and the QList-backed class that implements the list. The
 * list interface derives from the element interface, so a list can itself be an element of another
 * list, and its elements then run at its place in the outer order. Elements are held by
 * shared_ptr, so a list shares ownership of its initializers with other holders.
 */
#pragma once
// Initializers preset attributes of a freshly created coated object from the
// context that creates it; a list of them is applied like one initializer.

#include "UKCoatedObject.h"

#include <QList>
#include <memory>

class ICoatedObjectInitializer : public IInterface
{
public:
    virtual void Initialize(TCoatedObject *obj) = 0;
};
using ICoatedObjectInitializerPtr = std::shared_ptr<ICoatedObjectInitializer>;

class ICoatedObjectInitializers : public ICoatedObjectInitializer
{
public:
    virtual int Count() const = 0;
    virtual ICoatedObjectInitializerPtr GetItem(int index) const = 0;
    virtual void SetItem(int index, const ICoatedObjectInitializerPtr &initializer) = 0;
    virtual int Add(const ICoatedObjectInitializerPtr &initializer) = 0;
    virtual void Insert(int index, const ICoatedObjectInitializerPtr &initializer) = 0;
    virtual void Delete(int index) = 0;
    virtual int Remove(const ICoatedObjectInitializerPtr &initializer) = 0;
    virtual int IndexOf(const ICoatedObjectInitializerPtr &initializer) const = 0;
    virtual void Exchange(int indexA, int indexB) = 0;
    virtual ICoatedObjectInitializerPtr First() const = 0;
    virtual ICoatedObjectInitializerPtr Last() const = 0;
    virtual void Clear() = 0;
};
using ICoatedObjectInitializersPtr = std::shared_ptr<ICoatedObjectInitializers>;

class TCoatedObjectInitializers : public ICoatedObjectInitializers
{
public:
    int Count() const override { return int(m_items.size()); }
    ICoatedObjectInitializerPtr GetItem(int index) const override;
    void SetItem(int index, const ICoatedObjectInitializerPtr &initializer) override;
    int Add(const ICoatedObjectInitializerPtr &initializer) override;
    void Insert(int index, const ICoatedObjectInitializerPtr &initializer) override;
    void Delete(int index) override;
    // The index the initializer had, or -1.
    int Remove(const ICoatedObjectInitializerPtr &initializer) override;
    // Equality of shared_ptr compares the held pointers, so two separate initializers of the same
    // class do not match; with duplicates the first position is returned.
    int IndexOf(const ICoatedObjectInitializerPtr &initializer) const override { return int(m_items.indexOf(initializer)); }
    void Exchange(int indexA, int indexB) override;
    ICoatedObjectInitializerPtr First() const override { return GetItem(0); }
    // On an empty list this asks GetItem for -1, so callers should check Count() first; First()
    // likewise asks for 0.
    ICoatedObjectInitializerPtr Last() const override { return GetItem(Count() - 1); }
    void Clear() override { m_items.clear(); }
    // Every element in list order; an exception stops the loop.
    void Initialize(TCoatedObject *obj) override;

private:
    QList<ICoatedObjectInitializerPtr> m_items;
};
