#pragma once

// Pasting plan-object text into a group: the clipboard's "<qv-objects>" text, an object file
// (".qvo") or any other text of plan elements is read through the event reader's plan-object
// handlers with the group as the current object, so that every element becomes a child of the
// group at the position and with the content it carries. A root element that is no plan object
// ("qv-objects") is a wrapper and creates nothing.

#include <QByteArray>
#include <QString>

namespace qv {

class TQV_Object;

// Adds the objects of xmltext to group. Every object read gets a new GUID (a paste must never
// give a second object the identity of the first: seat links, the seat index and server
// entities are keyed by it). False with a message naming the line when the text is malformed or
// holds a value that does not fit; group is then as it was.
bool ParseIntoGroup(TQV_Object& group, const QByteArray& xmltext, QString& errormsg);

} // namespace qv
