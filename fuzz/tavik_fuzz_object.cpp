// Fuzzes the object decoder: any bytes either decode, and then encode back to a value that
// decodes equal, or fail with a DecodeError; nothing else may happen.
#include "tavik/channels/message_types.h"
#include "tavik/errors.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    tavik::Value v;
    try {
        v = tavik::OBJECT->message_from_bytes(bytes);
    } catch (const tavik::DecodeError &) {
        return 0;
    }
    std::string again = tavik::Packer::pack(v);
    tavik::Value w = tavik::Unpacker::unpack(again);
    if (!(w == v))
        std::abort();
    return 0;
}
