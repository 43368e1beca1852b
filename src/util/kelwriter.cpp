// Writing the notation.

#include "util/kel.h"

#include "util/kelinternal.h"
#include "util/kelprivate.h"

#include "util/kelfile.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>


namespace kel
{

namespace
{

// Lists with fewer elements than this, all numbers or strings, are written inline in brackets;
// longer ones go one element per line.
constexpr size_t maxShortList = 256;

// Names the compiler and its version from the predefined macros; it appears in the header comment
// of every written file.
std::string runtimeName()
{
#if defined(__clang__)
    return "Clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) +
           "." + std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
    return "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
           std::to_string(__GNUC_PATCHLEVEL__);
#else
    return "C++ 17.0.0";
#endif
}

// The asctime layout, spelled out so that the process locale cannot change it.
std::string asctimeNow()
{
    // The indices below are reduced modulo 7 and 12 so that they stay inside these tables.
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    const std::tm tm = sysfile::localTime(now);
    char buf[64];
    // The day is space-padded to two columns and the time fields zero-padded; unlike asctime there
    // is no trailing newline.
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %d", days[tm.tm_wday % 7],
                  months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900);
    return buf;
}

// Shortens text for log messages: a 70-character representation becomes its first 64 characters
// plus "...", 67 in all.
std::string cut64(const std::string &text)
{
    return text.size() > 64 ? text.substr(0, 64) + "..." : text;
}

// Builds the whole notation text in _out; _path holds the chain of containers currently open, so a
// container reached again through itself is written as Null.
class Writer
{
public:
    std::string write(const Dict &d);

private:
    void _entries(const Dict &d, size_t indent);
    // Appends the first line's value text and any lines below it.
    void _value(const Value &v, size_t indent, const std::string *key);
    void _newLine(size_t indent);
    void _string(const std::string &s);
    bool _enter(const void *node);

    std::string _out;
    std::vector<const void *> _path; // containers being written, to stop at cycles
};

void Writer::_newLine(size_t indent)
{
    // Every line starts with CRLF followed by the indentation in spaces.
    _out += "\r\n";
    _out.append(indent, ' ');
}

// Quotes with single quotes and escapes backslash, CR, LF, VT, FF and the quote; other characters
// are copied in runs between escapes, so "it's" becomes 'it\'s'.
void Writer::_string(const std::string &s)
{
    _out += '\'';
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char *rep;
        switch (s[i]) {
        case '\\':
            rep = "\\\\";
            break;
        case '\n':
            rep = "\\n";
            break;
        case '\r':
            rep = "\\r";
            break;
        case '\v':
            rep = "\\x0b";
            break;
        case '\f':
            rep = "\\x0c";
            break;
        case '\'':
            rep = "\\'";
            break;
        default:
            // Ordinary characters are left for the next run copy.
            continue;
        }
        _out.append(s, run, i - run);
        _out += rep;
        run = i + 1;
    }
    // Copies the run after the last escaped character, or the whole string when nothing needed
    // escaping.
    _out.append(s, run, std::string::npos);
    _out += '\'';
}

// Linear search over ancestors only, so the same container appearing twice as siblings is written
// twice; a true result obliges the caller to pop_back after writing the children.
bool Writer::_enter(const void *node)
{
    for (const void *p : _path)
        if (p == node)
            return false;
    _path.push_back(node);
    return true;
}

void Writer::_value(const Value &v, size_t indent, const std::string *key)
{
    // Writes Null and reports the value, naming its key when one is given, for a missing container
    // or one that would recurse into itself.
    auto unknown = [&] {
        _out += "Null";
        if (key)
            message("KEL: " + *key + " is unknown object: " + cut64(v.repr()));
        else
            message("KEL: unknown object: " + cut64(v.repr()));
    };
    switch (v.kind()) {
    case Value::Kind::Null:
        _out += "Null";
        return;
    case Value::Kind::Int:
        _out += std::to_string(v.toInt());
        return;
    case Value::Kind::Float:
        _out += detail::formatFloat(v.toFloat());
        return;
    case Value::Kind::String:
        _string(v.toString());
        return;
    case Value::Kind::Dict: {
        DictPtr d = v.toDict();
        // A missing Dict, or one that contains itself, cannot be written.
        if (!d || !_enter(d.get()))
            return unknown();
        _out += "dict:";
        _entries(*d, indent + 2);
        // Popped after the entries so later siblings that share this Dict are not mistaken for a
        // cycle.
        _path.pop_back();
        return;
    }
    case Value::Kind::List: {
        ListPtr l = v.toList();
        if (!l || !_enter(l.get()))
            return unknown();
        // An empty list passes both tests and is written as "[]".
        bool shortForm = l->size() < maxShortList;
        for (const Value &e : *l)
            if (!(e.isNumber() || e.isString())) {
                shortForm = false;
                break;
            }
        if (shortForm) {
            _out += '[';
            for (size_t i = 0; i < l->size(); ++i) {
                if (i)
                    _out += ", ";
                _value((*l)[i], indent, nullptr);
            }
            _out += ']';
        } else {
            // Long form: each element on its own line, two spaces deeper, with nested containers
            // indenting further.
            _out += "list:";
            for (const Value &e : *l) {
                _newLine(indent + 2);
                _value(e, indent + 2, nullptr);
            }
        }
        _path.pop_back();
        return;
    }
    }
}

// Writes each entry as "key = value" on a new line at `indent`; keys starting with "__" are
// skipped.
void Writer::_entries(const Dict &d, size_t indent)
{
    for (const auto &item : d.items()) {
        const std::string &key = item.first;
        if (key.size() >= 2 && key[0] == '_' && key[1] == '_')
            continue;
        _newLine(indent);
        // A line break inside a key would let the key's text become lines of its own.
        if (key.find_first_of("\r\n\v\f") == std::string::npos) {
            _out += key;
        } else {
            // Each line-break character becomes a space, so "a\nb" is written as "a b".
            for (char c : key)
                _out += (c == '\r' || c == '\n' || c == '\v' || c == '\f') ? ' ' : c;
        }
        _out += " = ";
        _value(item.second, indent, &key);
    }
}

std::string Writer::write(const Dict &d)
{
    _out = "# -*- coding: utf-8 -*-\r\n"
           "# This Kelm Object Notation (KEL) file was\r\n"
           "# created from " +
           runtimeName() + " on " + asctimeNow() + ".\n\r\n";
    // Starting the path with the root makes a value that contains the root be reported instead of
    // written.
    _path.assign(1, &d);
    _entries(d, 0);
    // Moving out leaves _out to be reassigned by the next write.
    return std::move(_out);
}

} // namespace

std::string ReaderWriter::save(const Dict &d)
{
    Writer w;
    return w.write(d);
}

std::string saves(const Dict &d)
{
    return ReaderWriter().save(d);
}

// Writes the whole text and flushes; any failed state of the stream afterwards is thrown as an
// Error.
void save(std::ostream &out, const Dict &d)
{
    std::string text = saves(d);
    out.write(text.data(), std::streamsize(text.size()));
    out.flush();
    if (!out)
        throw Error("could not write the settings stream");
}

namespace
{

// The owner-only choice is passed straight to replaceContents: false from save, true from
// savePrivate.
void saveFile(const std::string &path, const Dict &d, bool ownerOnly)
{
    sysfile::replaceContents(path, saves(d), ownerOnly);
}

} // namespace

void save(const std::string &path, const Dict &d)
{
    saveFile(path, d, false);
}

void savePrivate(const std::string &path, const Dict &d)
{
    saveFile(path, d, true);
}

} // namespace kel
