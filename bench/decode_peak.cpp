// Peak memory of decoding one large stock answer, each run in a process of its own:
//   decode_peak write <file> <rows>      writes the answer to a file
//   decode_peak straight|tree <file>     reads it back and decodes it once
// Prints the answer's size, resident memory before the decode and at its peak, and the bytes
// the decoded table itself holds, in MB.

#include "allocator.h"
#include "methodcall.h"
#include "stockpacket.h"
#include "tableanswer.h"

#include <cstdio>
#include <cstring>
#include <fstream>

using namespace varnel;

namespace {

double statusMB(const char *field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field) + 1)) / 1024.0; // kB
    return 0;
}

double tableMB(const DataTable &table) {
    std::size_t bytes = 0;
    for (const TableColumn &c : table.columns()) {
        bytes += c.ints.capacity() * 8 + c.reals.capacity() * 8 + c.nulls.capacity() +
                 c.texts.capacity() * sizeof(std::string);
        for (const std::string &t : c.texts)
            bytes += t.capacity() > 15 ? t.capacity() + 1 : 0; // beyond the inline buffer
    }
    return double(bytes) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    keepLargeBlocksInHeap();
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "write" && argc == 4) {
        std::ofstream(argv[2], std::ios::binary) << bench::stockAnswer(std::atoi(argv[3]));
        return 0;
    }
    if ((mode != "straight" && mode != "tree") || argc != 3) {
        std::fprintf(stderr, "usage: decode_peak write <file> <rows> | straight|tree <file>\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
    const auto size = std::size_t(in.tellg());
    in.seekg(0);
    std::string text;
    text.reserve(size + 64); // as the connection delivers an answer
    text.resize(size);
    in.read(text.data(), std::streamsize(size));

    const double before = statusMB("VmRSS:");
    DataTable table;
    if (mode == "straight") {
        table = wire::decodeTableAnswer(text);
    } else {
        const MethodSpec &spec = *methods::find("StokAraGetir");
        table = call::read<DataTable>(call::readAnswer(spec, {200, text}).at(0));
    }
    std::printf("%s: %zu rows, answer %.1f MB, resident before %.1f MB, peak %.1f MB, "
                "table %.1f MB\n",
                mode.c_str(), table.rowCount(), double(text.size()) / 1e6, before,
                statusMB("VmHWM:"), tableMB(table));
    return 0;
}
