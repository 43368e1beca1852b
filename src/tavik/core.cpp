/*
 * Encodes and decodes the 56-byte package header: eight control bytes followed by little-endian
 * 64-bit fields. It also builds the two control packages, makes UIDs from time plus random bits,
 * and hashes names to slot and port numbers. The hash runs over the UTF-8 code points of a name
 * using an unbounded integer stored as 32-bit limbs, so no step overflows. slot_hash, port_hash
 * and hash_value_decimal each reduce that same value in their own way.
 */
#include "tavik/core.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

namespace tavik
{

const char CONTROL_BYTES[8] = {'T', 'A', 'V', 'I', 'K', ' ', ' ', ' '};

namespace
{

// Byte i holds bits 8i to 8i+7, so the layout does not depend on the host's byte order; for
// example, 0x0102 is written as 02 01 00 00 00 00 00 00.
void putU64(char *p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

uint64_t getU64(const char *p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

} // namespace

std::array<char, HEADER_SIZE> Package::header() const
{
    std::array<char, HEADER_SIZE> h;
    write_header(h.data());
    return h;
}

void Package::write_header(char *out) const
{
    for (int i = 0; i < 8; ++i)
        out[i] = CONTROL_BYTES[i];
    putU64(out + 8, slot);
    putU64(out + 16, source_id);
    putU64(out + 24, source_seq);
    putU64(out + 32, dest_id);
    putU64(out + 40, dest_seq);
    putU64(out + 48, data.size());
}

Package::HeaderStatus Package::from_header(const char *header, Package &package,
                                           uint64_t &data_length)
{
    for (int i = 0; i < 8; ++i)
        if (header[i] != CONTROL_BYTES[i])
            return HeaderStatus::Invalid;
    package.slot = getU64(header + 8);
    package.source_id = getU64(header + 16);
    package.source_seq = getU64(header + 24);
    package.dest_id = getU64(header + 32);
    package.dest_seq = getU64(header + 40);
    data_length = getU64(header + 48);
    // The routing fields are filled even when the result is TooLarge.
    return data_length > MAX_DATA_LENGTH ? HeaderStatus::TooLarge : HeaderStatus::Valid;
}

PackagePtr make_heartbeat()
{
    return std::make_shared<Package>(std::string(), SLOT_DUMMY, 0, 0, 0, 0);
}

PackagePtr make_close_package()
{
    // Only source_seq tells this package apart from a heartbeat: 1 here, 0 there.
    return std::make_shared<Package>(std::string(), SLOT_DUMMY, 0, 1, 0, 0);
}

// --- UID

namespace
{
std::mutex uidMutex;
uint64_t uidLastTime = 0;
} // namespace

UID::UID()
{
    using namespace std::chrono;
    uint64_t ms = static_cast<uint64_t>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    uint32_t t;
    uint32_t r;
    {
        std::lock_guard<std::mutex> lock(uidMutex);
        static std::mt19937 rng(std::random_device{}());
        // Only the low 32 bits of the millisecond clock are kept. If the clock has not advanced or
        // has gone back, the previous value plus one is used, so two UIDs made in the same
        // millisecond still differ in their high half.
        uint64_t now = ms & 0xffffffffu;
        if (now <= uidLastTime)
            now = uidLastTime + 1;
        now &= 0xffffffffu;
        // After a wrap (0xffffffff plus one gives 0), the value becomes 1, so the time half is
        // never zero.
        if (now == 0)
            now = 1;
        uidLastTime = now;
        t = static_cast<uint32_t>(now);
        r = static_cast<uint32_t>(rng());
    }
    _value = (static_cast<uint64_t>(t) << 32) | r;
}

std::string hex16(uint64_t value)
{
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(value));
    return buf;
}

std::string UID::get_hex() const
{
    return hex16(_value);
}

std::string UID::get_bytes() const
{
    std::string b(8, '\0');
    putU64(&b[0], _value);
    return b;
}

std::string UID::repr() const
{
    std::string h = get_hex();
    return "<UID " + h.substr(0, 8) + "-" + h.substr(8) + ">";
}

// --- hashes

namespace
{

// Code points of UTF-8 text; a malformed byte stands for itself.
std::vector<uint32_t> codePoints(const std::string &s)
{
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes implied by the lead byte: 110xxxxx gives 1,
        // 1110xxxx gives 2 and 11110xxx gives 3. A continuation byte or 11111xxx in lead position
        // gives -1.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1f) : n == 2 ? (c & 0x0f) : (c & 0x07);
        // The check i + n < size ensures all n continuation bytes exist before they are read.
        bool ok = n >= 0 && i + n < s.size();
        for (int k = 1; ok && k <= n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3f);
        }
        // A malformed sequence contributes only its lead byte, and decoding resumes at the next
        // byte; for example, "\xC3A" yields 0xC3 and then 'A'.
        if (!ok) {
            out.push_back(c);
            ++i;
        } else {
            out.push_back(cp);
            i += n + 1;
        }
    }
    return out;
}

// Little-endian 32-bit limbs of a non-negative integer.
using Big = std::vector<uint32_t>;

void bigAddSmall(Big &a, unsigned __int128 v)
{
    size_t i = 0;
    while (v) {
        if (i == a.size())
            a.push_back(0);
        unsigned __int128 s = static_cast<unsigned __int128>(a[i]) + (v & 0xffffffffu);
        a[i] = static_cast<uint32_t>(s);
        // The rest of v and the carry out of this limb move on together to the next limb.
        v = (v >> 32) + (s >> 32);
        ++i;
    }
}

// a = a + floor(a / 8) + add
void bigStep(Big &a, uint64_t add)
{
    Big shifted(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        uint64_t hi = i + 1 < a.size() ? a[i + 1] : 0;
        // Each limb of a >> 3 takes its top three bits from the low bits of the next limb up.
        shifted[i] = static_cast<uint32_t>(((hi << 32) | a[i]) >> 3);
    }
    uint64_t carry = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        uint64_t s = static_cast<uint64_t>(a[i]) + shifted[i] + carry;
        a[i] = static_cast<uint32_t>(s);
        carry = s >> 32;
    }
    // A carry beyond the top limb grows the number by a new limb.
    if (carry)
        a.push_back(static_cast<uint32_t>(carry));
    bigAddSmall(a, add);
}

uint64_t bigMod(const Big &a, uint64_t m)
{
    unsigned __int128 r = 0;
    // Horner's rule from the most significant limb: r stays below m, so r shifted by 32 plus a
    // limb fits in 128 bits.
    for (size_t i = a.size(); i-- > 0;)
        r = ((r << 32) | a[i]) % m;
    return static_cast<uint64_t>(r);
}

constexpr uint64_t HASH_FACTOR = 3537390177u;

Big hashValue(const std::string &name)
{
    Big v;
    auto cps = codePoints(name);
    for (uint32_t cp : cps)
        bigStep(v, static_cast<uint64_t>(cp) * HASH_FACTOR);
    // The code point count is folded in last. An empty name never adds anything, so its value is
    // 0.
    bigStep(v, static_cast<uint64_t>(cps.size()) * HASH_FACTOR);
    return v;
}

} // namespace

uint64_t slot_hash(const std::string &name)
{
    // The modulus gives 0 to UINT64_MAX-8, so the result lies between 8 and UINT64_MAX and never
    // hits the reserved slots 1 and 2; an empty name gives 8.
    return 8 + bigMod(hashValue(name), UINT64_MAX - 7);
}

int port_hash(const std::string &name)
{
    Big v = hashValue(name);
    // The lowest limb modulo 16384 gives ports 49152 to 65535; an empty name gives 49152.
    return 49152 + static_cast<int>(v.empty() ? 0 : (v[0] % 16384));
}

std::string hash_value_decimal(const std::string &name)
{
    Big v = hashValue(name);
    std::string digits;
    // Each pass divides by 10 from the top limb down and collects the remainder as the next digit,
    // least significant first. Zero top limbs are trimmed so the loop ends.
    while (!v.empty()) {
        uint64_t rem = 0;
        for (size_t i = v.size(); i-- > 0;) {
            uint64_t cur = (rem << 32) | v[i];
            v[i] = static_cast<uint32_t>(cur / 10);
            rem = cur % 10;
        }
        digits += static_cast<char>('0' + rem);
        while (!v.empty() && v.back() == 0)
            v.pop_back();
    }
    // An empty name, whose value is 0, gives "0".
    if (digits.empty())
        digits = "0";
    return std::string(digits.rbegin(), digits.rend());
}

} // namespace tavik
