// The reader of the file that keeps what runs left joined on the device, over arbitrary file contents:
// nothing may crash or hang, a file refused yields nothing, and what a file taken holds is written back
// as a file that reads back the same and is written again byte for byte.
#include "engine/MembershipFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    KeptMembershipsByChassis kept;
    if (ReadMembershipFile(bytes, kept)) {
        if (!kept.empty())
            __builtin_trap();
        return 0;
    }
    const QByteArray written = MembershipFileBytes(kept);
    KeptMembershipsByChassis reread;
    if (ReadMembershipFile(written, reread) || MembershipFileBytes(reread) != written)
        __builtin_trap();
    return 0;
}
