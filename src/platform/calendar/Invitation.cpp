/*
 * Builds a meeting request as iCalendar text by assembling a libical tree: a VCALENDAR root with
 * METHOD:REQUEST, an optional VTIMEZONE and one VEVENT. The root is held by a unique_ptr, and
 * children added to it are freed along with it. Event times carry a TZID when zoneOf finds the
 * zone in libical's built-in data, and are otherwise converted to UTC. The tree is then
 * serialized, and line ends are normalized to CRLF.
 */
#include "platform/calendar/Invitation.h"

#include <libical/ical.h>

#include <QMutex>
#include <memory>

namespace platform::calendar {

namespace {

// Only the root is ever freed; libical frees added child components with it, so the event and zone
// copy need no deleter of their own.
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

// Copies the wall-clock fields with no zone attached and drops milliseconds; is_date = 0 keeps it
// a date-time rather than an all-day date.
icaltimetype localTime(const QDateTime& t) {
    icaltimetype r = icaltime_null_time();
    r.year = t.date().year();
    r.month = t.date().month();
    r.day = t.date().day();
    r.hour = t.time().hour();
    r.minute = t.time().minute();
    r.second = t.time().second();
    r.is_date = 0;
    return r;
}

icaltimetype utcTime(const QDateTime& t) {
    // The time is converted first and then tagged with libical's UTC zone, so it serializes with a
    // trailing Z.
    icaltimetype r = localTime(t.toUTC());
    return icaltime_set_timezone(&r, icaltimezone_get_utc_timezone());
}

// The zone's libical form, read from the system's zone data; nullptr when
// it has none (then the times go in UTC).
icaltimezone* zoneOf(const QTimeZone& zone) {
    // The function-local mutex is shared by every call, so lookups run one at a time.
    static QMutex lock;
    const QMutexLocker locker(&lock);
    const QByteArray id = zone.id();
    // An empty id or "UTC" yields nullptr, so the event is written in UTC with no VTIMEZONE.
    if (id.isEmpty() || id == "UTC") return nullptr;
    return icaltimezone_get_builtin_timezone(id.constData());
}

icalproperty* addressProperty(icalproperty* p, const Person& who) {
    // The CN parameter is added only for a non-blank name, trimmed; the same property is returned
    // so calls can be nested.
    if (!who.name.trimmed().isEmpty())
        icalproperty_add_parameter(p, icalparameter_new_cn(utf8(who.name.trimmed())));
    return p;
}

QByteArray mailto(const Person& who) {
    return "mailto:" + utf8(who.address.trimmed());
}

}  // namespace

QByteArray invitation(const Meeting& meeting, const QTimeZone& zone, const QDateTime& stamp) {
    icaltimezone* tz = zoneOf(zone);
    // The zone named as the system names it ("America/Sao_Paulo"), whatever
    // prefix the calendar library gives its own zones.
    const QByteArray tzid = zone.id();

    Component cal(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//VELTRANOSIUM//Agenda//PT-BR"));
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(), icalproperty_new_calscale("GREGORIAN"));
    icalcomponent_add_property(cal.get(), icalproperty_new_method(ICAL_METHOD_REQUEST));
    if (tz) {
        if (icalcomponent* vtz = icaltimezone_get_component(tz)) {
            // A clone is added rather than the built-in component, which belongs to libical's zone
            // table. Its TZID is renamed to the system id so that it matches the TZID parameters
            // written on DTSTART/DTEND.
            icalcomponent* copy = icalcomponent_new_clone(vtz);
            if (icalproperty* id = icalcomponent_get_first_property(copy, ICAL_TZID_PROPERTY))
                icalproperty_set_tzid(id, tzid.constData());
            icalcomponent_add_component(cal.get(), copy);
        }
    }

    icalcomponent* ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(ev, icalproperty_new_uid(utf8(meeting.uid)));
    icalcomponent_add_property(ev, icalproperty_new_sequence(meeting.sequence));
    icalcomponent_add_property(
        ev, icalproperty_new_dtstamp(utcTime(stamp.isValid() ? stamp : QDateTime::currentDateTimeUtc())));
    auto when = [&](icalproperty* (*make)(struct icaltimetype), const QDateTime& t) {
        if (!tz) {
            // Without a zone, the wall time is read in `zone` and converted to UTC. For example,
            // 14:00 at offset -03:00 becomes 17:00Z.
            icalcomponent_add_property(ev, make(utcTime(QDateTime(t.date(), t.time(), zone))));
            return;
        }
        icaltimetype v = localTime(t);
        v = icaltime_set_timezone(&v, tz);
        icalproperty* p = make(v);
        // libical may already have set a TZID from its own zone name; it is overwritten so every
        // reference uses the system id.
        if (icalparameter* id = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))
            icalparameter_set_tzid(id, tzid.constData());
        else
            icalproperty_add_parameter(p, icalparameter_new_tzid(tzid.constData()));
        icalcomponent_add_property(ev, p);
    };
    when(icalproperty_new_dtstart, meeting.start);
    // An invalid end, or one not after the start, leaves DTEND out.
    if (meeting.end.isValid() && meeting.end > meeting.start) when(icalproperty_new_dtend, meeting.end);
    icalcomponent_add_property(ev, icalproperty_new_summary(utf8(meeting.summary)));
    if (!meeting.location.trimmed().isEmpty())
        icalcomponent_add_property(ev, icalproperty_new_location(utf8(meeting.location)));
    if (!meeting.description.trimmed().isEmpty())
        icalcomponent_add_property(ev, icalproperty_new_description(utf8(meeting.description)));
    icalcomponent_add_property(
        ev, icalproperty_new_status(meeting.cancelled ? ICAL_STATUS_CANCELLED : ICAL_STATUS_CONFIRMED));
    icalcomponent_add_property(ev, icalproperty_new_transp(ICAL_TRANSP_OPAQUE));
    if (!meeting.organizer.address.trimmed().isEmpty())
        icalcomponent_add_property(
            ev, addressProperty(icalproperty_new_organizer(mailto(meeting.organizer)), meeting.organizer));
    for (const Person& who : meeting.attendees) {
        // Attendees with a blank address are skipped, so none is written without a mailto.
        if (who.address.trimmed().isEmpty()) continue;
        icalproperty* p = addressProperty(icalproperty_new_attendee(mailto(who)), who);
        icalproperty_add_parameter(p, icalparameter_new_role(ICAL_ROLE_REQPARTICIPANT));
        icalproperty_add_parameter(p, icalparameter_new_partstat(ICAL_PARTSTAT_NEEDSACTION));
        icalproperty_add_parameter(p, icalparameter_new_rsvp(ICAL_RSVP_TRUE));
        icalcomponent_add_property(ev, p);
    }
    icalcomponent_add_component(cal.get(), ev);

    // The _r variant hands the buffer to the caller, who frees it here; a null result gives an
    // empty array.
    char* text = icalcomponent_as_ical_string_r(cal.get());
    QByteArray out(text ? text : "");
    icalmemory_free_buffer(text);
    // libical ends its lines with "\r\n" already; lines are folded at 75 octets.
    if (!out.contains("\r\n")) out.replace("\n", "\r\n");
    return out;
}

}  // namespace platform::calendar
