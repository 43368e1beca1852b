// The wire vectors shared with the Python port: hashes, headers, handshake lines, object
// encodings, decode errors, UIDs and addresses must match byte for byte.
#include "support/json_mini.h"
#include "tavik/channels/message_types.h"
#include "tavik/core.h"
#include "tavik/errors.h"
#include "tavik/misc.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

using json_mini::Node;
using tavik::Value;

namespace
{

// Parses the fixture file on first use and keeps the tree for every later call; a function-local
// static is initialised only once.
const Node &vectors()
{
    static Node root = [] {
        std::ifstream f(std::string(RUVA_SOURCE_DIR) + "/tests/fixtures/wire/vectors.json");
        std::stringstream ss;
        ss << f.rdbuf();
        return json_mini::parse(ss.str());
    }();
    return root;
}

// Lowercase hex, two digits per byte, high nibble first: bytes 0x0a 0xff give "0aff".
std::string hex(const std::string &bytes)
{
    static const char *d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// Inverse of hex; a trailing odd digit is ignored because each step needs two characters, so "abc"
// gives the single byte 0xab.
std::string unhex(const std::string &h)
{
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

// Turns a fixture node into a Value: arrays become lists, and objects tag what JSON cannot
// express, {"tuple": [...]}, {"map": [[k, v], ...]} in pair order, and {"float": ...}.
Value typed(const Node &n)
{
    switch (n.type) {
    case Node::Null:
        return Value();
    case Node::Bool:
        return Value(n.b);
    case Node::Number:
        // Every plain JSON number becomes an integer; floats must use the float tag.
        return Value(static_cast<int64_t>(n.i64()));
    case Node::String:
        return Value(n.text);
    case Node::Array: {
        std::vector<Value> items;
        for (auto &i : n.items)
            items.push_back(typed(i));
        return Value::list(items);
    }
    case Node::Object:
        if (n.has("tuple")) {
            std::vector<Value> items;
            for (auto &i : n["tuple"].items)
                items.push_back(typed(i));
            return Value::tuple(items);
        }
        if (n.has("map")) {
            std::vector<std::pair<Value, Value>> entries;
            for (auto &e : n["map"].items)
                entries.emplace_back(typed(e.items[0]), typed(e.items[1]));
            return Value::map(entries);
        }
        if (n.has("float")) {
            const Node &f = n["float"];
            if (f.type == Node::String) {
                if (f.text == "inf")
                    return Value(std::numeric_limits<double>::infinity());
                if (f.text == "-inf")
                    return Value(-std::numeric_limits<double>::infinity());
                if (f.text == "-0.0")
                    return Value(-0.0);
                // Any other string becomes NaN.
                return Value(std::nan(""));
            }
            // A non-string float is parsed from its text with stod.
            return Value(std::stod(f.text));
        }
    }
    // Objects without a known tag end here.
    throw std::runtime_error("bad typed value");
}

} // namespace

TEST(WireVectors, SlotAndPortHashes)
{
    for (const Node &row : vectors()["hashes"].items) {
        SCOPED_TRACE(row["name"].text);
        // Each name is checked in three derived forms: the decimal hash text, the slot number and
        // the port number.
        EXPECT_EQ(tavik::hash_value_decimal(row["name"].text), row["val"].text);
        EXPECT_EQ(tavik::slot_hash(row["name"].text), row["slot"].u64());
        EXPECT_EQ(tavik::port_hash(row["name"].text), row["port"].i64());
    }
}

TEST(WireVectors, Headers)
{
    for (const Node &row : vectors()["headers"].items) {
        SCOPED_TRACE(row["what"].text);
        // The payload is filler of the given length, since the header records only its length.
        tavik::Package p(std::string(row["data_length"].u64(), 'x'), row["slot"].u64(),
                         row["source_id"].u64(), row["source_seq"].u64(), row["dest_id"].u64(),
                         row["dest_seq"].u64());
        auto h = p.header();
        EXPECT_EQ(hex(std::string(h.data(), h.size())), row["hex"].text);
        tavik::Package back;
        uint64_t length = 0;
        // from_header fills the package fields and payload length from header bytes; each field
        // must come back as it was.
        ASSERT_EQ(tavik::Package::from_header(unhex(row["hex"].text).data(), back, length),
                  tavik::Package::HeaderStatus::Valid);
        EXPECT_EQ(length, row["data_length"].u64());
        EXPECT_EQ(back.slot, p.slot);
        EXPECT_EQ(back.source_id, p.source_id);
        EXPECT_EQ(back.source_seq, p.source_seq);
        EXPECT_EQ(back.dest_id, p.dest_id);
        EXPECT_EQ(back.dest_seq, p.dest_seq);
    }
    for (const Node &row : vectors()["bad_headers"].items) {
        SCOPED_TRACE(row["what"].text);
        tavik::Package back;
        uint64_t length = 0;
        auto status = tavik::Package::from_header(unhex(row["hex"].text).data(), back, length);
        const std::string &want = row["result"].text;
        // Maps the fixture label to a status; any label other than invalid and too_large means
        // Valid.
        EXPECT_EQ(status, want == "invalid"     ? tavik::Package::HeaderStatus::Invalid
                          : want == "too_large" ? tavik::Package::HeaderStatus::TooLarge
                                                : tavik::Package::HeaderStatus::Valid);
    }
    // The first two header rows must be the heartbeat and close packages, in that order.
    auto hb = tavik::make_heartbeat()->header();
    EXPECT_EQ(hex(std::string(hb.data(), hb.size())), vectors()["headers"].items[0]["hex"].text);
    auto cl = tavik::make_close_package()->header();
    EXPECT_EQ(hex(std::string(cl.data(), cl.size())), vectors()["headers"].items[1]["hex"].text);
}

TEST(WireVectors, HandshakeLines)
{
    for (const Node &row : vectors()["handshake_lines"].items) {
        // The line is compared as text and as hex so that bytes that do not print are checked too.
        std::string line = tavik::handshake_line(row["id"].u64(), row["pid"].i64());
        EXPECT_EQ(line, row["line"].text);
        EXPECT_EQ(hex(line), row["hex"].text);
    }
    for (const Node &row : vectors()["handshake_parse"].items) {
        SCOPED_TRACE(row["line"].text);
        uint64_t id = 0;
        long pid = 0;
        auto r = tavik::parse_handshake_line(row["line"].text, id, pid);
        const std::string &want = row["result"].text;
        if (want == "ok") {
            ASSERT_EQ(r, tavik::HandshakeParse::Ok);
            EXPECT_EQ(id, row["id"].u64());
            EXPECT_EQ(pid, row["pid"].i64());
        } else {
            // Any label other than ok, failed and not_tavik means TimedOut.
            EXPECT_EQ(r, want == "failed"      ? tavik::HandshakeParse::Failed
                         : want == "not_tavik" ? tavik::HandshakeParse::NotTavik
                                               : tavik::HandshakeParse::TimedOut);
        }
    }
}

TEST(WireVectors, ObjectEncodings)
{
    for (const Node &row : vectors()["objects"].items) {
        SCOPED_TRACE(row["what"].text);
        Value v = typed(row["value"]);
        EXPECT_EQ(hex(tavik::Packer::pack(v)), row["hex"].text);
        // The encoding must match byte for byte and decoding it must give an equal value;
        // decode_only rows are checked in the decode direction only.
        Value back = tavik::Unpacker::unpack(unhex(row["hex"].text));
        EXPECT_EQ(back, v) << back.repr() << " vs " << v.repr();
    }
    for (const Node &row : vectors()["decode_only"].items) {
        SCOPED_TRACE(row["what"].text);
        EXPECT_EQ(tavik::Unpacker::unpack(unhex(row["hex"].text)), typed(row["value"]));
    }
}

TEST(WireVectors, DecodeErrors)
{
    for (const Node &row : vectors()["decode_errors"].items) {
        SCOPED_TRACE(row["what"].text);
        try {
            tavik::Unpacker::unpack(unhex(row["hex"].text));
            ADD_FAILURE() << "decoded";
        } catch (const tavik::DecodeError &e) {
            // kind() is compared on every row, the message only where the row gives one.
            EXPECT_EQ(e.kind(), row["error"].text);
            if (row.has("message")) {
                EXPECT_EQ(std::string(e.what()), row["message"].text);
            }
        }
    }
    const Node &deep = vectors()["deep_ok"];
    Value v = tavik::Unpacker::unpack(unhex(deep["hex"].text));
    int depth = 0;
    // Follows the first element down while it is a list; the number of levels must equal the
    // fixture depth.
    while (v.is_list()) {
        ++depth;
        // v[0] is copied into its own variable first, so v is not assigned from a part of itself.
        Value inner = v[0];
        v = inner;
    }
    EXPECT_EQ(depth, deep["depth"].i64());
    // What the decoder accepts the encoder writes, and one level more it refuses.
    Value nested;
    // 256 lists nested around a null must encode to the deep_ok bytes, and one level more makes
    // pack throw.
    for (int i = 0; i < 256; ++i)
        nested = Value::list({nested});
    EXPECT_EQ(tavik::Packer::pack(nested), unhex(deep["hex"].text));
    EXPECT_THROW(tavik::Packer::pack(Value::list({nested})), tavik::Error);
    // An OBJECT message of no bytes is null.
    EXPECT_TRUE(tavik::OBJECT->message_from_bytes("").is_null());
}

TEST(WireVectors, UidForms)
{
    for (const Node &row : vectors()["uids"].items) {
        // Each integer must give the fixture's hex text, byte form and display form.
        tavik::UID uid(row["int"].u64());
        EXPECT_EQ(uid.get_hex(), row["hex"].text);
        EXPECT_EQ(hex(uid.get_bytes()), row["bytes_hex"].text);
        EXPECT_EQ(uid.repr(), row["display"].text);
    }
}

TEST(WireVectors, Addresses)
{
    for (const Node &row : vectors()["addresses"].items) {
        SCOPED_TRACE(row["address"].text);
        // Rows with an error field must be refused with exactly that message; the others must
        // split into protocol, host and port.
        if (row.has("error")) {
            try {
                tavik::split_address(row["address"].text);
                ADD_FAILURE() << "accepted";
            } catch (const tavik::Error &e) {
                EXPECT_EQ(std::string(e.what()), row["error"].text);
            }
            continue;
        }
        auto a = tavik::split_address(row["address"].text);
        EXPECT_EQ(a.protocol, row["protocol"].text);
        EXPECT_EQ(a.host, row["host"].text);
        EXPECT_EQ(a.port, row["port"].i64());
    }
}
