#pragma once
// A query that can leave rows on the server until they are asked for. Found
// on a query by dynamic_cast; a query lacking it reads all rows at once.

class IFetchOnDemand
{
public:
    // On: outside an explicit transaction, a SELECT reads its rows from the
    // server only as Next asks for them, so a paged list never reads rows it
    // does not show. Off (the default): all rows are read when it executes.
    virtual void SetFetchOnDemand(bool value) = 0;

protected:
    virtual ~IFetchOnDemand() = default;
};
