#pragma once

// A drop on an event open on the server acts on what this program holds, and another user may
// have deleted some of it on the server while the drag ran: the poll that takes such objects
// out of the windows waits until the drag ends. Before a drop changes anything it asks the
// server about the objects it concerns, so that it never writes for something that is gone
// (a seating of a deleted guest, a table in a deleted room, a deleted role on a seat).

#include <QList>
#include <QSet>

#include <initializer_list>

namespace qv {

class IQV_RESTObject;
class TQV_Object;

class TDropServerCheck {
public:
    // targets: what the drop lands on or changes (a room, a group, a guest); one of them gone
    // refuses the whole drop. dragged: what is dropped; those gone are left out of it. Each
    // object found gone is said in the status bar and the log. A guest group's role is gone
    // with its group. Nothing is asked when the open event is not on the server.
    TDropServerCheck(const QList<IQV_RESTObject*>& targets, const QList<IQV_RESTObject*>& dragged);

    // The rooms the plan objects belong to (each object's top group), as the server keeps them;
    // objects of no room of the open event (the table designer's, the table library's) give
    // none.
    static QList<IQV_RESTObject*> RoomsOf(std::initializer_list<const TQV_Object*> objects);

    // A target is gone, or every dragged object is.
    bool Refused() const { return FRefused; }
    // Whether the dropped object is gone (left out of the drop).
    bool Gone(const IQV_RESTObject* obj) const { return FGone.contains(obj); }

private:
    QSet<const IQV_RESTObject*> FGone;
    bool FRefused = false;
};

} // namespace qv
