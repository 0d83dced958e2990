// VECDUMP FILE: writes the vectors a program may hook and must put back
// (int 1Bh, 23h and 24h), each as offset then segment, to FILE.
#include <cstdint>

#include "tool.h"

int main() {
    const unsigned char vectors[] = {0x1B, 0x23, 0x24};
    std::uint16_t out[2 * sizeof vectors];
    for (unsigned i = 0; i < sizeof vectors; ++i) {
        unsigned offset = 0, segment = 0;
        tool::get_vector(vectors[i], offset, segment);
        out[2 * i] = static_cast<std::uint16_t>(offset);
        out[2 * i + 1] = static_cast<std::uint16_t>(segment);
    }
    const char* name = tool::first_argument();
    tool::write_file(name, out, sizeof out);
    return 0;
}
