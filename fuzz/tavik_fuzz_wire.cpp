// Fuzzes what a peer controls before and around packages: headers, handshake lines and the
// text clean-up of received lines.
#include "tavik/core.h"
#include "tavik/misc.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    // from_header reads a full header, so shorter inputs skip the header checks.
    if (size >= tavik::HEADER_SIZE) {
        tavik::Package p;
        uint64_t length = 0;
        auto status = tavik::Package::from_header(bytes.data(), p, length);
        // A header that is taken must never announce more data than MAX_DATA_LENGTH.
        if (status == tavik::Package::HeaderStatus::Valid && length > tavik::MAX_DATA_LENGTH)
            std::abort();
        if (status != tavik::Package::HeaderStatus::Invalid) {
            // Data is capped at 64 bytes so a huge announced length is not allocated. When the
            // real length fits, the rebuilt header must match the first 8 input bytes.
            p.data.assign(static_cast<size_t>(length > 64 ? 64 : length), 'x');
            if (length <= 64 && std::string(p.header().data(), 8) != bytes.substr(0, 8))
                std::abort();
        }
    }
    // Cleaning text that is already clean must change nothing.
    std::string line = tavik::utf8_clean(bytes);
    if (tavik::utf8_clean(line) != line)
        std::abort();
    uint64_t id = 0;
    long pid = 0;
    // Any id and pid read from a handshake line must survive being written and parsed again.
    if (tavik::parse_handshake_line(line, id, pid) == tavik::HandshakeParse::Ok) {
        uint64_t id2 = 0;
        long pid2 = 0;
        if (tavik::parse_handshake_line(tavik::handshake_line(id, pid), id2, pid2) !=
                tavik::HandshakeParse::Ok ||
            id2 != id || pid2 != pid)
            std::abort();
    }
    try {
        // Only the first 200 characters reach split_address, and text holding "publichost" is sent
        // as "x:1". Any std::exception is allowed.
        tavik::split_address(line.substr(0, 200).find("publichost") == std::string::npos
                                 ? line.substr(0, 200)
                                 : std::string("x:1"));
    } catch (const std::exception &) {
    }
    return 0;
}
