#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tavik
{

// Reserved slots; hashed slot names are always 8 or more.
constexpr uint64_t SLOT_DUMMY = 1;
constexpr uint64_t SLOT_CONTEXT = 2;

constexpr size_t HEADER_SIZE = 56;
// Larger data lengths cannot come from a sound peer; the stream is taken as lost.
constexpr uint64_t MAX_DATA_LENGTH = uint64_t(1) << 30;
extern const char CONTROL_BYTES[8]; // "TAVIK   "

// The unit that travels between contexts: the encoded message plus its routing numbers.
// On the wire: a 56-byte header of seven little-endian unsigned 64-bit integers (control
// bytes, slot, source id, source seq, dest id, dest seq, data length), then the data.
struct Package {
    std::string data;
    uint64_t slot = 0;
    uint64_t source_id = 0;
    uint64_t source_seq = 0;
    uint64_t dest_id = 0;
    uint64_t dest_seq = 0;
    uint64_t recv_seq = 0; // set on arrival, never transmitted

    Package() = default;
    Package(std::string data_, uint64_t slot_, uint64_t source_id_, uint64_t source_seq_,
            uint64_t dest_id_, uint64_t dest_seq_)
        : data(std::move(data_)), slot(slot_), source_id(source_id_), source_seq(source_seq_),
          dest_id(dest_id_), dest_seq(dest_seq_)
    {
    }

    // The header bytes; the data stays where it is and is written after it.
    std::array<char, HEADER_SIZE> header() const;
    void write_header(char *out) const;

    enum class HeaderStatus { Valid, Invalid, TooLarge };
    // Reads a 56-byte header into `package` (without data) and `data_length`. Invalid when
    // the control bytes differ; TooLarge when the data length is above MAX_DATA_LENGTH.
    static HeaderStatus from_header(const char *header, Package &package, uint64_t &data_length);
};

using PackagePtr = std::shared_ptr<Package>;

// The two control packages: empty data on slot 1; source_seq 0 is a heartbeat, 1 a close.
PackagePtr make_heartbeat();
PackagePtr make_close_package();

// A 64-bit identifier: high 32 bits a strictly increasing millisecond time, low 32 random.
class UID
{
public:
    UID(); // a new one
    explicit UID(uint64_t value) : _value(value) {}
    std::string get_hex() const;   // 16 lowercase hex digits
    std::string get_bytes() const; // 8 bytes little-endian
    uint64_t get_int() const { return _value; }
    std::string repr() const; // "<UID 01234567-89abcdef>"

private:
    uint64_t _value;
};

// Slot and port numbers from names (code points of the UTF-8 text), with exact arithmetic.
uint64_t slot_hash(const std::string &name);
int port_hash(const std::string &name);

// The unbounded hash value as a decimal string (for checks against other implementations).
std::string hash_value_decimal(const std::string &name);

// Lowercase hex of a 64-bit number with leading zeros to 16 digits.
std::string hex16(uint64_t value);

} // namespace tavik
