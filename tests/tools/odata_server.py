#!/usr/bin/env python3
"""Loopback test server for the program's server client.

Speaks the subset of the OData v2 protocol the client uses: "$metadata" (EDMX built from the
entity table below), entity sets with $filter ("FK_event_ID eq guid'...'" and
"FK_event_ID eq '...'") and $select, single entities addressed as Set(k=v,...), Set(guid'...')
or Set('x'), POST/PUT/DELETE with audit stamps taken from the REMOTE_USER header, a
"Modiftrackers" row for every write with the writer's QV_SESSIONID, and "$batch" with one
change set (all or nothing). Basic authentication answers 401 when --user is given.

Started by each test fixture:
`odata_server.py [--user U --password P] [--upper-case E,...] [--declare E:P,P;E:P] [--leave-out E:P,P;E:P]`
listens on 127.0.0.1 with a free port and prints "PORT <n>" on its first line. With
--upper-case the named entity types declare their properties other than the keys and the
audit members in upper case ("IMG_TYPE" for "Img_type"), as a server may spell them; seeded
and dumped rows then use those names. With --declare the named entity types declare further
properties, text unless "=Edm.Guid" or another type follows a name (a server that keeps more of
a record, such as a guest's link fields); with
--leave-out they declare none of the named properties (a server that keeps less of a record).
Tests drive it over HTTP:
  POST /__control  {"faults": {...}}   fault switches (see FAULTS), {} clears them
  POST /__control  {"auth": {"user": U, "password": P}}  changes the credentials (the faults
                   stay); requests with the old ones answer 401
  POST /__seed     {"Guests": [{...}, ...]}  stores entities as they are (audit stamps included)
  GET  /__dump     every entity set with its entities
  GET  /__integrity  the rows of the store that point at a row it lacks (a seating or seat
                   number of no seat of the event's plans, a seating, ticket or relation of no
                   guest, a guest in a missing group or role, a picture key of no picture, a
                   zero key), a line each. A test's third client (session "other") deletes a
                   row without what points at it, as no program does: a row it left so, not
                   written since, is not listed
  GET  /__log      the requests received so far (method, path, headers of interest,
                   "arrived_ms": when each came, in ms of a monotonic clock, and for a
                   "$batch" its "parts", each with its method and path)
Standard library only.
"""

import argparse
import base64
import datetime
import json
import re
import sys
import threading
import time
import uuid
import xml.etree.ElementTree as ET
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote, urlsplit, parse_qs

AUDIT = [("Ts_create", "Edm.DateTime", None), ("Ts_modif", "Edm.DateTime", None),
         ("Created_by", "Edm.String", 50), ("Modified_by", "Edm.String", 50)]

# entity type -> (entity set, key properties, [(property, type, max length, nullable)])
ENTITIES = {
    "Event": ("Events", ["Event_ID"], [
        ("Event_ID", "Edm.Guid", None, False), ("EVENTNAME", "Edm.String", 255, True),
        ("EVT_TITLE", "Edm.String", 255, True),
        ("EVT_HOST", "Edm.String", 255, True),
        ("EVENTDATE", "Edm.DateTime", None, True)]),
    "Guest": ("Guests", ["FK_event_ID", "Person_ID"], [
        ("FK_event_ID", "Edm.Guid", None, False), ("Person_ID", "Edm.Guid", None, False),
        ("FIRSTNAME", "Edm.String", 255, True), ("SURNAME", "Edm.String", 255, True),
        ("NOTES", "Edm.String", 4000, True), ("SEATCOUNT", "Edm.Int32", None, False),
        ("INVITED", "Edm.Boolean", None, False), ("CONFIRMED", "Edm.Boolean", None, False),
        ("CANCELLED", "Edm.Boolean", None, False), ("BIRTHDAY", "Edm.DateTime", None, True),
        ("FK_guestgroup_ID", "Edm.Guid", None, True), ("FK_person_ID", "Edm.Guid", None, True),
        ("CITY", "Edm.String", 255, True)]),
    "User": ("Users", ["User_id"], [
        ("User_id", "Edm.String", 50, False), ("User_name", "Edm.String", 255, True),
        ("User_group", "Edm.String", 255, True), ("Permissions", "Edm.String", 4000, True),
        ("Startmode", "Edm.String", 50, True), ("Auth_ticket_view", "Edm.Boolean", None, True),
        ("Auth_ticket_print", "Edm.Boolean", None, True)]),
    "Guestgroup": ("Guestgroups", ["FK_event_ID", "Guestgroup_ID"], [
        ("FK_event_ID", "Edm.Guid", None, False), ("Guestgroup_ID", "Edm.Guid", None, False),
        ("GROUPNAME", "Edm.String", 255, True)]),
    "Guestrelation": ("Guestrelations", ["FK_event_ID", "FK_guest_ID", "FK_linkedguest_ID"], [
        ("FK_event_ID", "Edm.Guid", None, False), ("FK_guest_ID", "Edm.Guid", None, False),
        ("FK_linkedguest_ID", "Edm.Guid", None, False), ("TYPE", "Edm.String", 50, True),
        ("PREF", "Edm.Int32", None, False)]),
    "EventRoomlayout": ("EventRoomlayouts", ["FK_event_ID", "FK_location_ID", "FK_roomlayout_ID"], [
        ("FK_event_ID", "Edm.Guid", None, False), ("FK_location_ID", "Edm.Guid", None, False),
        ("FK_roomlayout_ID", "Edm.Guid", None, False), ("Roomname", "Edm.String", 255, True),
        ("Layout_name", "Edm.String", 255, True), ("Layout_data", "Edm.String", None, True),
        ("Layout_printareas", "Edm.String", None, True), ("Roomlayout_ID", "Edm.Guid", None, True),
        ("FK_room_ID", "Edm.Guid", None, True), ("room_ID", "Edm.Guid", None, True)]),
    # The seat numbers and table ids of every seat of the event's rooms.
    "Seatinfo": ("Seatinfos", ["FK_event_ID", "FK_seat_ID"], [
        ("FK_event_ID", "Edm.Guid", None, False), ("FK_seat_ID", "Edm.Guid", None, False),
        ("SeatID", "Edm.String", 50, True), ("TableID", "Edm.String", 50, True)]),
    "Seating": ("Seatings", ["FK_event_ID", "FK_seat_ID"], [
        ("FK_event_ID", "Edm.Guid", None, False), ("FK_seat_ID", "Edm.Guid", None, False),
        ("FK_person_ID", "Edm.Guid", None, True)]),
    # The server's own logs: every seat given or taken and every guest deleted, written by the
    # server when a client changes a seating or deletes a guest; clients only read them.
    "SeatingLog": ("SeatingLogs", ["Logid"], [
        ("Logid", "Edm.Int32", None, False), ("FK_event_ID", "Edm.Guid", None, False),
        ("FK_seat_ID", "Edm.Guid", None, False), ("FK_person_ID", "Edm.Guid", None, False),
        ("Action", "Edm.String", 20, True)]),
    "GuestLog": ("GuestLogs", ["FK_event_ID", "FK_person_ID"], [
        ("FK_event_ID", "Edm.Guid", None, False), ("FK_person_ID", "Edm.Guid", None, False),
        ("Action", "Edm.String", 20, True), ("Firstname", "Edm.String", 255, True),
        ("Lastname", "Edm.String", 255, True)]),
    "Ticket": ("Tickets", ["FK_event_ID", "FK_person_ID"], [
        ("FK_event_ID", "Edm.Guid", None, False), ("FK_person_ID", "Edm.Guid", None, False),
        ("Ticket_comment", "Edm.String", 255, True), ("Ticket_number", "Edm.Int32", None, False),
        ("Ticket_printcount", "Edm.Int32", None, False), ("Ticket_mailcount", "Edm.Int32", None, False),
        ("Ticket_scancount", "Edm.Int32", None, False), ("Ticket_selected", "Edm.Boolean", None, False),
        ("Ticket_selectedmail", "Edm.Boolean", None, False), ("Ticket_printed", "Edm.Boolean", None, False),
        ("Ticket_mailed", "Edm.Boolean", None, False), ("Ticket_scanned", "Edm.Boolean", None, False),
        ("Ticket_printtimestamp", "Edm.DateTime", None, True),
        ("Ticket_mailtimestamp", "Edm.DateTime", None, True),
        ("Ticket_scantimestamp", "Edm.DateTime", None, True)]),
    "Role": ("Roles", ["FK_event_ID", "Role_ID"], [
        ("FK_event_ID", "Edm.Guid", None, False), ("Role_ID", "Edm.Int32", None, False),
        ("Rolename", "Edm.String", 255, True), ("Rolelitid", "Edm.String", 255, True),
        ("Member_roles", "Edm.String", 4000, True), ("Roleinfo", "Edm.String", 4000, True),
        ("FK_image_ID", "Edm.Guid", None, True), ("FK_guestgroup_ID", "Edm.Guid", None, True)]),
    "Image": ("Images", ["FK_event_ID", "Image_ID"], [
        ("FK_event_ID", "Edm.Guid", None, False), ("Image_ID", "Edm.Guid", None, False),
        ("Img_type", "Edm.Int32", None, False), ("Img_name", "Edm.String", 255, True),
        ("Img_filename", "Edm.String", 4000, True), ("Usage_guest", "Edm.Boolean", None, False),
        ("Usage_group", "Edm.Boolean", None, False), ("Usage_hidden", "Edm.Boolean", None, False)]),
    "Cardformat": ("Cardformats", ["Cardformat_ID"], [
        ("Cardformat_ID", "Edm.Guid", None, False), ("Format_name", "Edm.String", 255, True),
        ("Format_data", "Edm.String", None, True)]),
    "Cardlayout": ("Cardlayouts", ["Cardlayout_ID"], [
        ("Cardlayout_ID", "Edm.Guid", None, False), ("Layout_name", "Edm.String", 255, True),
        ("Layout_data", "Edm.String", None, True)]),
    "Report": ("Reports", ["FK_event_ID", "Report_ID"], [
        ("FK_event_ID", "Edm.Guid", None, False), ("Report_ID", "Edm.Guid", None, False),
        ("Report_name", "Edm.String", 255, True), ("Reporttemplate", "Edm.String", 255, True),
        ("Report_data", "Edm.String", None, True)]),
    "Config": ("Configs", ["Context", "Entry", "Section"], [
        ("Context", "Edm.String", 255, False), ("Section", "Edm.String", 255, False),
        ("Entry", "Edm.String", 255, False), ("Value", "Edm.String", 4000, True)]),
    "Modiftracker": ("Modiftrackers", ["Tracker_ID"], [
        ("Tracker_ID", "Edm.Int32", None, False), ("FK_event_ID", "Edm.Guid", None, True),
        ("Entity", "Edm.String", 255, True), ("Resturi", "Edm.String", 4000, True),
        ("Sessid", "Edm.String", 255, True), ("Operation", "Edm.String", 20, True)]),
}
SETS = {v[0]: k for k, v in ENTITIES.items()}

FAULTS = {
    # "fail_part": [n, status]  part n (from 1) of the next batch answers status; nothing applied
    # "drop": "<path prefix>"   the answer to a matching request is cut off mid-body (what the
    #                           request changed is stored all the same)
    # "drop_times": n           with "drop": only the next n matching answers are cut off
    # "delay_ms": n             every answer waits n ms
    # "nonjson": "<prefix>"     matching GETs answer an HTML page with status 200
    # "no_results": "<prefix>"  matching list GETs answer {"d":{}}
    # "single_filter": "<prefix>" matching list GETs whose $filter joins conditions with "and"
    #                           answer 400 (a server that takes one condition only)
    # "offset_dates": "<prefix>" matching answers write Ts_create and Ts_modif with the zone
    #                           offset +0100: the same instant as the wall-clock count at
    #                           that offset, "/Date(<ms + 3600000>+0100)/"
    # "no_audit": "<prefix>"    matching answers leave out Ts_create and Ts_modif
    # "status": [prefix, code]  matching requests answer that status (302 with a Location)
    # "huge": "<prefix>"        matching GETs answer a body larger than the given "huge_bytes"
    # "big_json": "<prefix>"    matching GETs answer a valid object of about "big_json_bytes"
    #                          bytes that is costly to read (a list of numbers)
    # "delay_batch_ms": n       every "$batch" answer waits n ms
    # "batch_raw": [ctype, body] the next "$batch" answers this body, changing nothing
    # "hide_entities": [names] "$metadata" leaves out these entity types (their sets still answer)
    # "unauthorised_after": n   after n more requests every request answers 401, whatever
    #                           its credentials (a session revoked)
    # "other_first": [prefix, method, resource, body]  once: right before a request whose
    #                           "METHOD /path" begins with prefix, another user's program
    #                           (session "other") writes body with method on resource
    # "hold": "<METHOD /path prefix>"  matching requests ("*": every request) are held
    #                           unanswered (a network gone silent), each marked "held" in the
    #                           log, until the switch no longer matches them (cleared, or set
    #                           to another prefix); then they are answered as usual. A request
    #                           is held at most "hold_ms" (default 60000), so that a client
    #                           that waits for it without end fails its test instead of hanging.
    # "hold_answer": "<METHOD /path prefix>"  once: the next matching request is carried out
    #                           and its answer, as the store was then, is held unsent (marked
    #                           "answer_held" in the log) until the switch is cleared or
    #                           changed (a slow answer that arrives after later ones); at most
    #                           "hold_ms" as above.
}

STATE = {"data": {s: {} for s in SETS}, "faults": {}, "log": [], "tracker": 0, "clock": 0, "since_faults": 0,
         "logid": 0, "gone_by_other": {}, "ever": set(), "test_made": set()}
# Entity types whose writes are tracked per event (one tracker row per event and type).
UNTRACKED = ("Modiftracker", "Config", "User", "SeatingLog", "GuestLog")
LOCK = threading.RLock()
# Wakes the held requests at every control request: they look at the "hold" switch again.
RELEASED = threading.Condition(LOCK)
AUTH = {"user": None, "password": None}


def now_ms():
    with LOCK:
        t = int(time.time() * 1000)
        STATE["clock"] = max(STATE["clock"] + 1, t)
        return STATE["clock"]


def props_of(entity):
    return [(p, t, m, n) for (p, t, m, n) in ENTITIES[entity][2]] + \
           [(p, t, m, False if p.startswith("Ts_") else True) for (p, t, m) in AUDIT]


def metadata_xml(hidden=()):
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           '<edmx:Edmx Version="1.0" xmlns:edmx="http://schemas.microsoft.com/ado/2007/06/edmx">',
           '<edmx:DataServices><Schema Namespace="QV" xmlns="http://schemas.microsoft.com/ado/2008/09/edm">']
    for name, (_set, keys, _p) in ENTITIES.items():
        if name in hidden:
            continue
        out.append('<EntityType Name="%s"><Key>%s</Key>' % (
            name, "".join('<PropertyRef Name="%s"/>' % k for k in keys)))
        for p, t, m, n in props_of(name):
            attrs = ' MaxLength="%d"' % m if m else ""
            out.append('<Property Name="%s" Type="%s" Nullable="%s"%s/>' % (
                p, t, "true" if n else "false", attrs))
        out.append('<NavigationProperty Name="Nav" Relationship="QV.R" FromRole="a" ToRole="b"/>')
        out.append('</EntityType>')
    out.append('<EntityContainer Name="C">%s</EntityContainer>' % "".join(
        '<EntitySet Name="%s" EntityType="QV.%s"/>' % (s, e) for s, e in SETS.items()))
    out.append('</Schema></edmx:DataServices></edmx:Edmx>')
    return "\n".join(out)


def literal(entity, prop, value):
    ptype = {p: t for p, t, _m, _n in props_of(entity)}.get(prop)
    if value is None:
        return "null"
    if ptype == "Edm.Guid":
        return "guid'%s'" % str(value).lower()
    if ptype in ("Edm.Int32", "Edm.Int16"):
        return str(value)
    return "'%s'" % str(value).replace("'", "''")


def key_text(entity, record):
    keys = ENTITIES[entity][1]
    if len(keys) == 1:
        return literal(entity, keys[0], record.get(keys[0]))
    return ",".join("%s=%s" % (k, literal(entity, k, record.get(k))) for k in keys)


def parse_key(entity, text):
    """The canonical key text of an address key, whatever form it was written in."""
    keys = ENTITIES[entity][1]
    parts = re.findall(r"(?:(\w+)=)?(guid'[^']*'|'(?:[^']|'')*'|[^,]+)", text)
    values = {}
    for i, (name, raw) in enumerate(parts):
        name = name or (keys[i] if i < len(keys) else "")
        if raw.startswith("guid'"):
            v = raw[5:-1].lower()
        elif raw.startswith("'"):
            v = raw[1:-1].replace("''", "'")
        elif raw == "null":
            v = None
        else:
            v = int(raw) if re.fullmatch(r"-?\d+", raw) else raw
        values[name] = v
    return key_text(entity, values)


def entity_json(base, entity, record, faults, path):
    out = {"__metadata": {"id": "%s/%s(%s)" % (base, ENTITIES[entity][0], key_text(entity, record)),
                          "type": "QV." + entity}}
    out.update(record)
    if matches(faults.get("offset_dates"), path):
        for k in ("Ts_create", "Ts_modif"):
            m = re.fullmatch(r"/Date\((-?\d+)\)/", str(out.get(k, "")))
            if m:
                out[k] = "/Date(%d+0100)/" % (int(m.group(1)) + 3600000)
    if matches(faults.get("no_audit"), path):
        out.pop("Ts_create", None)
        out.pop("Ts_modif", None)
    return out


def ms_of(value):
    """Milliseconds since 1970 of a stored "/Date(ms)/" or an ISO text (taken as UTC)."""
    m = re.fullmatch(r"/Date\((-?\d+)(?:[+-]\d{4})?\)/", str(value))
    if m:
        return int(m.group(1))
    try:
        stamp = datetime.datetime.fromisoformat(str(value)).replace(tzinfo=datetime.timezone.utc)
    except ValueError:
        return None
    return int(stamp.timestamp() * 1000)


def condition_holds(row, prop, op, raw):
    """One comparison of a "$filter": "eq" on GUIDs, texts and numbers, "ge" and "gt" on
    numbers and on times given as datetime'...'."""
    have = row.get(prop)
    if raw.startswith("datetime'"):
        a, b = ms_of(have), ms_of(raw[9:-1])
    elif raw.startswith("guid'"):
        a, b = str(have or "").lower(), raw[5:-1].lower()
    elif raw.startswith("'"):
        a, b = str(have or "").lower(), raw[1:-1].replace("''", "'").lower()
    else:
        a, b = have, int(raw)
    if a is None or b is None:
        return False
    if op == "eq":
        return a == b
    return a >= b if op == "ge" else a > b


def matches(prefix, path):
    return prefix is not None and path.startswith(prefix)


def normalise(entity, body):
    rec = {}
    known = {p: t for p, t, _m, _n in props_of(entity)}
    for k, v in body.items():
        if k in known:
            if known[k] == "Edm.Guid" and isinstance(v, str):
                v = v.lower()
            rec[k] = v
    return rec


def missing_guests(data, entity, rec):
    """A relation names two guests of its event: the keys of those the server does not hold
    (a server that checks its foreign keys refuses such a relation)."""
    if entity != "Guestrelation":
        return []
    keys = [key_text("Guest", {"FK_event_ID": rec.get("FK_event_ID"), "Person_ID": rec.get(k)})
            for k in ("FK_guest_ID", "FK_linkedguest_ID")]
    return [k for k in keys if k not in data["Guests"]]


ZERO_KEY = "00000000-0000-0000-0000-000000000000"
# The empty key is the protocol's "none" for a picture and a group, and a room's location is the
# event's own, no row of this server: these members may hold it. Names as the entity table
# spells them, case ignored (a server may declare them in capitals).
NONE_ALLOWED = ("fk_image_id", "image", "fk_guestgroup_id", "fk_location_id")


def plan_seats(layout):
    """The keys of the seats a room's plan holds; None when the plan does not read. An empty
    plan (a room nothing was drawn in yet) reads: it holds no seat."""
    if not (layout or "").strip():
        return set()
    try:
        root = ET.fromstring(layout or "")
    except ET.ParseError:
        return None
    return {str(e.get("guid")).strip("{}").lower() for e in root.iter("seat") if e.get("guid")}


def member(row, name):
    """A row's member, its name's case ignored."""
    return next((v for k, v in row.items() if k.lower() == name.lower()), None)


def note_rows(eset, key, rec, test_made):
    """Bookkeeping of "__integrity": the row (and a plan's seats) exists now; whether its
    latest write was the test's own (a seed, or the third client) or a program's."""
    STATE["ever"].add((eset, key))
    if eset == "EventRoomlayouts":
        for seat in plan_seats(rec.get("Layout_data")) or ():
            STATE["ever"].add(("seat", rec.get("FK_event_ID"), seat))
    if test_made:
        STATE["test_made"].add((eset, key))
    else:
        STATE["test_made"].discard((eset, key))


def dangling_rows(data):
    """Every row that points at a row the store lacks, as a line naming the row and what it
    misses. The tests' own doing is not listed: a row the third client (session "other")
    left pointing at what it deleted after the row's last write, as no program deletes, and a
    row a test seeded or wrote as the third client that points at what never existed."""
    out = []
    for eset, rows in data.items():
        entity = SETS[eset]
        guid_props = [p for p, t, _m, _n in props_of(entity) if t == "Edm.Guid" and p.lower() not in NONE_ALLOWED]
        for key, row in rows.items():
            for p in guid_props:
                if str(row.get(p) or "").lower() == ZERO_KEY:
                    out.append("%s(%s): %s is a zero key" % (eset, key, p))

    def named(value):
        return value and str(value).lower() != ZERO_KEY

    def tests_doing(eset, key, row, target):
        when = STATE["gone_by_other"].get(target)
        if when is not None and (ms_of(row.get("Ts_modif")) or 0) <= when:
            return True
        return (eset, key) in STATE["test_made"] and target not in STATE["ever"]

    def check(eset, key, row, target_set, target, words):
        if target not in data[target_set] and not tests_doing(eset, key, row, (target_set, target)):
            out.append("%s(%s): %s" % (eset, key, words))

    seats, unread = {}, set()
    for row in data["EventRoomlayouts"].values():
        found = plan_seats(row.get("Layout_data"))
        if found is None:
            unread.add(row.get("FK_event_ID"))
        else:
            seats.setdefault(row.get("FK_event_ID"), set()).update(found)
    for eset in ("Seatings", "Seatinfos"):
        for key, row in data[eset].items():
            event, seat = row.get("FK_event_ID"), str(row.get("FK_seat_ID") or "").lower()
            if event in unread or seat in seats.get(event, set()):
                continue
            if not tests_doing(eset, key, row, ("seat", event, seat)):
                out.append("%s(%s): no room of the event has the seat" % (eset, key))
    for eset, members in (("Seatings", ("FK_person_ID",)), ("Tickets", ("FK_person_ID",)),
                          ("Guestrelations", ("FK_guest_ID", "FK_linkedguest_ID"))):
        for key, row in data[eset].items():
            for m in members:
                if named(row.get(m)):
                    person = key_text("Guest", {"FK_event_ID": row.get("FK_event_ID"), "Person_ID": row.get(m)})
                    check(eset, key, row, "Guests", person, "no guest %s" % row.get(m))
    for eset in ("Guests", "Roles"):
        for key, row in data[eset].items():
            event = row.get("FK_event_ID")
            group = member(row, "FK_guestgroup_ID")
            if named(group):
                check(eset, key, row, "Guestgroups",
                      key_text("Guestgroup", {"FK_event_ID": event, "Guestgroup_ID": str(group).lower()}),
                      "no group %s" % group)
            picture = member(row, "FK_image_ID")
            if named(picture):
                check(eset, key, row, "Images",
                      key_text("Image", {"FK_event_ID": event, "Image_ID": str(picture).lower()}),
                      "no picture %s" % picture)
            if eset != "Guests":
                continue
            # A server that keeps a guest's role: the role's number, none below 1.
            for m in ("FK_role_ID", "EVENTROLE"):
                try:
                    role = int(member(row, m))
                except (TypeError, ValueError):
                    continue
                if role > 0:
                    check(eset, key, row, "Roles", key_text("Role", {"FK_event_ID": event, "Role_ID": role}),
                          "no role %d" % role)
    return out


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    # ---- plumbing
    def send(self, status, body=b"", ctype="application/json", extra=None):
        faults = STATE["faults"]
        # Control requests are answered at once.
        if faults.get("delay_ms") and not self.path.startswith("/__"):
            time.sleep(faults["delay_ms"] / 1000.0)
        self.hold_answer()
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        if matches(faults.get("drop"), self.path) and self.drop_now(faults):
            self.send_header("Content-Length", str(len(body) + 1000))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def drop_now(self, faults):
        with LOCK:
            if "drop_times" not in faults:
                return True
            if faults["drop_times"] <= 0:
                return False
            faults["drop_times"] -= 1
            return True

    def send_json(self, status, obj):
        self.send(status, json.dumps(obj))

    def read_body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n else b""

    def authorised(self):
        if AUTH["user"] is None:
            return True
        h = self.headers.get("Authorization", "")
        if not h.startswith("Basic "):
            return False
        try:
            user, _, pw = base64.b64decode(h[6:]).decode("utf-8").partition(":")
        except Exception:
            return False
        return user == AUTH["user"] and pw == AUTH["password"]

    def base(self):
        return "http://%s:%d" % self.server.server_address

    def record_request(self, method):
        entry = {"method": method, "path": self.path,
                 "remote_user": self.headers.get("REMOTE_USER"),
                 "sessid": self.headers.get("QV_SESSIONID"),
                 "authorization": self.headers.get("Authorization"),
                 "accept": self.headers.get("Accept"),
                 "arrived_ms": int(time.monotonic() * 1000)}
        with LOCK:
            STATE["log"].append(entry)
        return entry

    def handle_any(self, method):
        path = unquote(urlsplit(self.path).path).lstrip("/")
        if path.startswith("__"):
            return self.control(method, path)
        entry = self.record_request(method)
        self.entry = entry
        self.hold(method, entry)
        faults = STATE["faults"]
        with LOCK:
            STATE["since_faults"] += 1
            revoked = "unauthorised_after" in faults and STATE["since_faults"] > faults["unauthorised_after"]
        if revoked or not self.authorised():
            return self.send(401, "unauthorised", "text/plain", {"WWW-Authenticate": 'Basic realm="qv"'})
        st = faults.get("status")
        if st and self.path.startswith(st[0]):
            return self.send(st[1], "", "text/plain", {"Location": "http://127.0.0.1:9/elsewhere"})
        if method == "GET" and matches(faults.get("nonjson"), self.path):
            return self.send(200, "<html><body>Maintenance</body></html>", "text/html")
        if method == "GET" and matches(faults.get("big_json"), self.path):
            # A valid answer of about big_json_bytes bytes that is costly to read: many numbers.
            count = int(faults.get("big_json_bytes", 1 << 20)) // 2
            return self.send(200, b'{"d":{"results":[' + b"0," * count + b'0]}}')
        if method == "GET" and matches(faults.get("huge"), self.path):
            return self.send(200, b"{" + b" " * int(faults.get("huge_bytes", 1 << 20)) + b"}")
        body = self.read_body() if method in ("POST", "PUT") else b""
        self.other_first(method, faults)
        if path == "$metadata":
            return self.send(200, metadata_xml(faults.get("hide_entities", ())), "application/xml")
        if path == "$batch":
            return self.batch(body, entry)
        status, obj = self.execute(method, self.path.lstrip("/"), body, faults)
        if obj is None:
            return self.send(status, "" if status == 204 else json.dumps({"error": status}))
        return self.send_json(status, obj)

    def hold_answer(self):
        entry = getattr(self, "entry", None)
        with LOCK:
            prefix = STATE["faults"].get("hold_answer")
            if (entry is None or not prefix or self.path.startswith("/__") or STATE["faults"].get("hold_answer_taken")
                    or not (entry["method"] + " " + self.path).startswith(prefix)):
                return
            STATE["faults"]["hold_answer_taken"] = True
            entry["answer_held"] = True
            deadline = time.monotonic() + STATE["faults"].get("hold_ms", 60000) / 1000.0
            while STATE["faults"].get("hold_answer") == prefix and time.monotonic() < deadline:
                RELEASED.wait(deadline - time.monotonic())

    def hold(self, method, entry):
        def held():
            prefix = STATE["faults"].get("hold")
            return prefix == "*" or (prefix and (method + " " + self.path).startswith(prefix))
        with LOCK:
            if not held():
                return
            entry["held"] = True
            deadline = time.monotonic() + STATE["faults"].get("hold_ms", 60000) / 1000.0
            while held() and time.monotonic() < deadline:
                RELEASED.wait(deadline - time.monotonic())

    def other_first(self, method, faults):
        with LOCK:
            hook = faults.get("other_first")
            if not hook or not (method + " " + self.path).startswith(hook[0]):
                return
            del faults["other_first"]
            own = self.headers
            self.headers = {"REMOTE_USER": "BEA", "QV_SESSIONID": "other"}
            try:
                self.execute(hook[1], hook[2], json.dumps(hook[3]).encode("utf-8"), faults)
            finally:
                self.headers = own

    # ---- entity operations; they work on STATE["data"] or on a copy for a batch
    def execute(self, method, target, body, faults, data=None):
        data = STATE["data"] if data is None else data
        split = urlsplit(target)
        path = unquote(split.path)
        query = parse_qs(split.query)
        m = re.fullmatch(r"(\w+)(?:\((.*)\))?", path)
        if not m or m.group(1) not in SETS:
            return 404, None
        eset, keytext = m.group(1), m.group(2)
        entity = SETS[eset]
        table = data[eset]
        user = self.headers.get("REMOTE_USER") or ""
        base = self.base()
        select = query.get("$select", [""])[0]
        with LOCK:
            if keytext is None:
                if method == "GET":
                    rows = list(table.values())
                    flt = query.get("$filter", [""])[0]
                    conds = re.split(r"\s+and\s+", flt.strip()) if flt.strip() else []
                    if len(conds) > 1 and matches(faults.get("single_filter"), "/" + target):
                        return 400, None
                    for cond in conds:
                        fm = re.fullmatch(r"\s*(\w+) (eq|ge|gt) (guid'[^']*'|datetime'[^']*'|'(?:[^']|'')*'|-?\d+)\s*", cond)
                        if not fm:
                            return 400, None
                        rows = [r for r in rows if condition_holds(r, fm.group(1), fm.group(2), fm.group(3))]
                    order = query.get("$orderby", [""])[0].split()
                    if order:
                        rows.sort(key=lambda r: (r.get(order[0]) is None,
                                                 r.get(order[0]) if isinstance(r.get(order[0]), int)
                                                 else str(r.get(order[0]) or "")),
                                  reverse=len(order) > 1 and order[1] == "desc")
                    if matches(faults.get("no_results"), "/" + target):
                        return 200, {"d": {}}
                    return 200, {"d": {"results": [entity_json(base, entity, r, faults, "/" + target)
                                                   for r in rows]}}
                if method == "POST":
                    try:
                        rec = normalise(entity, json.loads(body or b"{}"))
                    except ValueError:
                        return 400, None
                    key = key_text(entity, rec)
                    if key in table:
                        return 409, None
                    if missing_guests(data, entity, rec):
                        return 400, None
                    t = now_ms()
                    rec.update({"Ts_create": "/Date(%d)/" % t, "Ts_modif": "/Date(%d)/" % t,
                                "Created_by": user, "Modified_by": user})
                    table[key] = rec
                    note_rows(eset, key, rec, self.headers.get("QV_SESSIONID") == "other")
                    self.track(data, entity, eset, key, rec, "INSERT")
                    self.write_logs(data, entity, None, rec, user)
                    return 201, {"d": entity_json(base, entity, rec, faults, "/" + target)}
                return 405, None
            key = parse_key(entity, keytext)
            rec = table.get(key)
            if method == "GET":
                if rec is None:
                    return 404, None
                out = entity_json(base, entity, rec, faults, "/" + target)
                if select:
                    out = {k: v for k, v in out.items() if k in select.split(",") or k == "__metadata"}
                return 200, {"d": out}
            if method == "PUT":
                if rec is None:
                    return 404, None
                try:
                    upd = normalise(entity, json.loads(body or b"{}"))
                except ValueError:
                    return 400, None
                for k in ("Ts_create", "Ts_modif", "Created_by", "Modified_by"):
                    upd.pop(k, None)
                if missing_guests(data, entity, dict(rec, **upd)):
                    return 400, None
                # A key member of the body names the entity the address names (a server keeps
                # its keys: a PUT that would move a row to another key is refused).
                if any(k in upd and upd[k] != rec.get(k) for k in ENTITIES[entity][1]):
                    return 400, None
                before = dict(rec)
                self.note_gone_by_other(entity, eset, key, before, dict(rec, **upd))
                rec.update(upd)
                note_rows(eset, key, rec, self.headers.get("QV_SESSIONID") == "other")
                self.write_logs(data, entity, before, rec, user)
                rec["Ts_modif"] = "/Date(%d)/" % now_ms()
                rec["Modified_by"] = user
                self.track(data, entity, eset, key, rec, "UPDATE")
                # Inside a batch the answer carries the stored entity with its new stamps.
                if data is not STATE["data"]:
                    return 200, {"d": entity_json(base, entity, rec, faults, "/" + target)}
                return 204, None
            if method == "DELETE":
                if rec is None:
                    return 404, None
                del table[key]
                self.note_gone_by_other(entity, eset, key, rec, None)
                self.track(data, entity, eset, key, rec, "DELETE")
                self.write_logs(data, entity, rec, None, user)
                return 204, None
        return 405, None

    def note_gone_by_other(self, entity, eset, key, before, after):
        """What a write of the tests' third client takes away: the row it deletes, and the seats
        a plan it deletes or rewrites no longer has (see "__integrity")."""
        if self.headers.get("QV_SESSIONID") != "other":
            return
        t = now_ms()
        if after is None:
            STATE["gone_by_other"][(eset, key)] = t
        if entity == "EventRoomlayout":
            kept = plan_seats((after or {}).get("Layout_data")) or set()
            for seat in (plan_seats(before.get("Layout_data")) or set()) - kept:
                STATE["gone_by_other"][("seat", before.get("FK_event_ID"), seat)] = t

    def write_logs(self, data, entity, before, after, user):
        """The server's logs of a write: a seating that loses its guest logs "REMOVE", one that
        gets a guest "INSERT"; a deleted guest goes to the guest log."""
        t = "/Date(%d)/" % now_ms()
        if entity == "Seating":
            old = (before or {}).get("FK_person_ID")
            new = (after or {}).get("FK_person_ID")
            if old == new:
                return
            rec = after or before
            for person, action in ((old, "REMOVE"), (new, "INSERT")):
                if not person:
                    continue
                STATE["logid"] += 1
                data["SeatingLogs"]["%d" % STATE["logid"]] = {
                    "Logid": STATE["logid"], "FK_event_ID": rec.get("FK_event_ID"),
                    "FK_seat_ID": rec.get("FK_seat_ID"), "FK_person_ID": person, "Action": action,
                    "Ts_create": t, "Modified_by": user}
        elif entity == "Guest" and after is None and before is not None:
            row = {"FK_event_ID": before.get("FK_event_ID"), "FK_person_ID": before.get("Person_ID"),
                   "Action": "DELETE", "Firstname": before.get("FIRSTNAME"),
                   "Lastname": before.get("SURNAME"), "Ts_create": t, "Modified_by": user}
            data["GuestLogs"][key_text("GuestLog", row)] = row

    def track(self, data, entity, eset, key, rec, op):
        if entity in UNTRACKED:
            return
        event = rec.get("FK_event_ID") or rec.get("Event_ID")
        trackers = data["Modiftrackers"]
        row = next((r for r in trackers.values()
                    if r.get("FK_event_ID") == event and r.get("Entity") == entity), None)
        t = "/Date(%d)/" % now_ms()
        if row is None:
            STATE["tracker"] += 1
            n = STATE["tracker"]
            row = trackers["%d" % n] = {"Tracker_ID": n, "FK_event_ID": event, "Entity": entity,
                                        "Ts_create": t, "Created_by": ""}
        row.update({"Resturi": "%s(%s)" % (eset, key), "Sessid": self.headers.get("QV_SESSIONID"),
                    "Operation": op, "Ts_modif": t, "Modified_by": ""})

    def batch(self, body, entry):
        faults = STATE["faults"]
        if faults.get("delay_batch_ms"):
            time.sleep(faults["delay_batch_ms"] / 1000.0)
        raw = faults.get("batch_raw")
        if raw:
            return self.send(202, raw[1], raw[0])
        text = body.decode("utf-8")
        m = re.search(r"boundary=(changeset_[\w-]+)", text)
        parts = []
        if m:
            for chunk in text.split("--" + m.group(1))[1:]:
                if chunk.startswith("--"):
                    break
                lines = chunk.replace("\r\n", "\n").split("\n")
                i = 0
                while i < len(lines) and not re.match(r"(GET|POST|PUT|DELETE|PATCH) ", lines[i]):
                    i += 1
                if i == len(lines):
                    continue
                method, resource, _ = lines[i].split(" ", 2)
                i += 1
                while i < len(lines) and lines[i].strip():
                    i += 1
                parts.append((method, resource, "\n".join(lines[i + 1:]).strip().encode("utf-8")))
        with LOCK:
            entry["parts"] = [{"method": method, "path": resource} for method, resource, _ in parts]
        with LOCK:
            copy = json.loads(json.dumps(STATE["data"]))
            saved_tracker = STATE["tracker"]
            results = []
            for n, (method, resource, pbody) in enumerate(parts, 1):
                fp = faults.get("fail_part")
                if fp and fp[0] == n:
                    results.append((fp[1], None))
                    continue
                results.append(self.execute(method, resource, pbody, faults, copy))
            ok = all(s < 300 for s, _ in results)
            if ok:
                STATE["data"] = copy
            else:
                STATE["tracker"] = saved_tracker
        b, c = "batchresponse_" + uuid.uuid4().hex, "changesetresponse_" + uuid.uuid4().hex
        reasons = {200: "OK", 201: "Created", 204: "No Content", 404: "Not Found", 500: "Server Error"}
        out = ["--" + b, "Content-Type: multipart/mixed; boundary=" + c, ""]
        for status, obj in results:
            out += ["--" + c, "Content-Type: application/http", "Content-Transfer-Encoding: binary", "",
                    "HTTP/1.1 %d %s" % (status, reasons.get(status, "Status")),
                    "Content-Type: application/json", "", json.dumps(obj) if obj is not None else ""]
        out += ["--" + c + "--", "--" + b + "--", ""]
        self.send(202, "\r\n".join(out), "multipart/mixed; boundary=" + b)

    def control(self, method, path):
        body = self.read_body() if method == "POST" else b""
        with LOCK:
            if path == "__control":
                req = json.loads(body or b"{}")
                if "auth" in req:
                    AUTH["user"], AUTH["password"] = req["auth"].get("user"), req["auth"].get("password", "")
                if "faults" in req or "auth" not in req:
                    STATE["faults"] = req.get("faults", {})
                    STATE["since_faults"] = 0
                RELEASED.notify_all()
                return self.send_json(200, {"ok": True})
            if path == "__seed":
                for eset, rows in json.loads(body or b"{}").items():
                    entity = SETS[eset]
                    for r in rows:
                        rec = normalise(entity, r)
                        STATE["data"][eset][key_text(entity, rec)] = rec
                        note_rows(eset, key_text(entity, rec), rec, True)
                return self.send_json(200, {"ok": True})
            if path == "__dump":
                return self.send_json(200, STATE["data"])
            if path == "__log":
                return self.send_json(200, STATE["log"])
            if path == "__integrity":
                return self.send_json(200, dangling_rows(STATE["data"]))
        return self.send(404)

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")

    def do_DELETE(self):
        self.handle_any("DELETE")


def declare_upper_case(names):
    """The entity types' properties other than the keys and the audit members in upper case.
    Not for the types whose properties the server reads itself (its logs and trackers)."""
    for name in names:
        if name in ("Guest", "Seating", "SeatingLog", "GuestLog", "Modiftracker"):
            sys.exit("--upper-case: the server reads the properties of %s itself" % name)
        eset, keys, props = ENTITIES[name]
        ENTITIES[name] = (eset, keys, [(p if p in keys else p.upper(), t, m, n) for p, t, m, n in props])


def entity_properties(declarations):
    """The pairs (entity type, [property, ...]) of "Entity:PROP,PROP;Entity:PROP"."""
    for entry in declarations.split(";"):
        if entry:
            name, _, props = entry.partition(":")
            yield name, [p for p in props.split(",") if p]


def declare_more(declarations):
    """Further properties of entity types, "Entity:PROP,PROP=Edm.Guid;Entity:PROP": text unless
    a type follows the name."""
    for name, props in entity_properties(declarations):
        eset, keys, have = ENTITIES[name]
        for p in props:
            prop, _, ptype = p.partition("=")
            have = have + [(prop, ptype or "Edm.String", 4000 if not ptype else None, True)]
        ENTITIES[name] = (eset, keys, have)


def leave_out(declarations):
    """Properties the entity types do not declare, "Entity:PROP,PROP;Entity:PROP"."""
    for name, props in entity_properties(declarations):
        eset, keys, have = ENTITIES[name]
        if any(p in keys for p in props):
            sys.exit("--leave-out: %s cannot lose a key property" % name)
        ENTITIES[name] = (eset, keys, [d for d in have if d[0] not in props])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--user")
    ap.add_argument("--password", default="")
    ap.add_argument("--upper-case", default="")
    ap.add_argument("--declare", default="")
    ap.add_argument("--leave-out", default="")
    args = ap.parse_args()
    declare_upper_case([n for n in args.upper_case.split(",") if n])
    declare_more(args.declare)
    leave_out(args.leave_out)
    AUTH["user"], AUTH["password"] = args.user, args.password
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    # Clients that reset a connection (the fault tests do) are no error of the server.
    server.handle_error = lambda request, address: None
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
