#pragma once

// Pictures of plan objects for reports, tickets and place cards: a whole room or one table with
// its guests, named by an object id and drawn by the plan's own drawing code.
//
// Object ids: "ROOM_" and the room's index in the event's room list (from 0), optionally ":"
// "TABLE_" and the table's index in that room (in the room's table order), optionally "|" and
// view-option keys separated by "|" ("ROOM_0", "ROOM_1:TABLE_3|guestnames|seatno_print").

#include <QByteArray>
#include <QImage>
#include <QString>

class QPainter;

namespace qv {

class TQV_Event;
class TQV_Object;

// The room's floor plan or the table an id (without options) names; nullptr for an id that
// names nothing (an index that is not a number or lies outside the list, a malformed table part).
TQV_Object* FindObjectById(const TQV_Event& event, const QString& id);

// Draws the object the id names fitted into the rectangle (x, y, width, height) of g, in g's
// current units, keeping its proportions; an id that names nothing draws nothing. Without
// options in the id the picture shows the seat numbers for printing. A table is drawn turned
// as reports show it (its first seat at the top; a table that is then higher than wide a further
// quarter turn). Guest name labels sticking out of the object widen the picture. The table's
// rotation and the shared view mode are restored afterwards; with the option "gueststates" the
// guests' scores are computed first.
void RenderObject(const TQV_Event& event, QPainter& g, const QString& id, double x, double y,
                  double width, double height);

// The same picture as a new 32-bit bitmap on transparent white: twice the plan size when the
// object is at most 1500 plan units each way, else with its longer side 3000 pixels. A null
// image for an id that names nothing.
QImage RenderObjectBitmap(const TQV_Event& event, const QString& id);

// That bitmap as JPEG data of quality 90 on white, as page layouts embed plan pictures; empty
// for an id that names nothing.
QByteArray RenderObjectJpeg(const TQV_Event& event, const QString& id);

} // namespace qv
